#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace farbidder::hall {

// One line typed at the hall's admin console, checked against the command table: the command's
// name, the buyer it aims at ("ALL" for every logged-in buyer), its numbers in order and the
// free text that ends some commands (8-bit text).
struct TAdminCommand {
    QByteArray Name;
    QByteArray Buyer;
    QList<int> Numbers;
    QByteArray Text;
};

// Empty with `error` set (naming the command's usage) when the line is not a command.
std::optional<TAdminCommand> ParseAdminCommand(const QString& line, QString& error);

// One line per command: its usage and what it does.
QString AdminHelp();

} // namespace farbidder::hall
