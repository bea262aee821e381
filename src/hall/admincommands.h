#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace farbidder::hall {

// One line typed at the hall's admin console (or sent to its admin interface), checked against
// the command table: the command's name (one or two words, "fault delay"), the buyer it aims at
// ("ALL" for every logged-in buyer), its numbers in order, a word (an address, a mode), the
// settings it names and the free text that ends some commands (8-bit text).
struct TAdminCommand {
    QByteArray Name;
    QByteArray Buyer;
    QList<int> Numbers;
    QByteArray Word;
    QList<std::pair<QByteArray, int>> Settings;
    QByteArray Text;
};

// Empty with `error` set (naming the command's usage) when the line is not a command.
std::optional<TAdminCommand> ParseAdminCommand(const QString& line, QString& error);

// One line per command: its usage and what it does.
QString AdminHelp();

} // namespace farbidder::hall
