/*
 * Parses lines typed at the hall's admin console against a fixed table of commands and builds the
 * help text from that same table. Each command has an argument pattern of one-letter kinds.
 * ParseAdminCommand takes the first word as the command name, ignoring case, then consumes one
 * blank-separated word per kind, with ReadNumber checking the ranges. It fails with the command's
 * usage when words are missing, malformed or left over.
 */
#include "admincommands.h"

#include <QRegularExpression>

namespace farbidder::hall {

using namespace Qt::StringLiterals;

namespace {

// Arguments: b buyer or "all", c clock (1..2), z clock or -1, n whole number, f 0 or 1,
// m block mode (0, 1 or 3), t the rest of the line.
struct CommandEntry {
    const char* name;
    // One letter per argument, in the order the words must come.
    const char* arguments;
    const char* usage;
    const char* help;
};

// The order here is the order of the help list.
constexpr CommandEntry kCommands[] = {
    {"help", "", "help", "this list"},
    {"status", "", "status", "clocks, lots and logged-in buyers"},
    {"gotozero", "bz", "gotozero <buyer|all> <clock|-1>",
     "GotoClockZero: leave the clock (-1: log out and in again)"},
    {"logoff", "b", "logoff <buyer|all>", "LogOffFarbidder: forced log-out"},
    {"outofsync", "b", "outofsync <buyer|all>", "OutOfSync warning"},
    {"relogin", "b", "relogin <buyer|all>", "ZephLoginRequest: log out and in again"},
    {"pause", "bct", "pause <buyer|all> <clock> <text, lines split by |>", "PauseMessage"},
    {"message", "bnnt", "message <buyer|all> <type> <id> <text>", "GeneralMessage"},
    {"clockmessage", "cbnt", "clockmessage <clock> <buyer|all> <kind> <text>",
     "gateway general message (kind 1: panel text, 2: specification#weight)"},
    {"credit", "bcfn", "credit <buyer|all> <clock> <locked 0|1> <limit>", "CreditLimit"},
    {"allow", "bcf", "allow <buyer|all> <clock> <0|1>", "ClockBuyerData with Allowed False/True"},
    {"block", "cbm", "block <clock> <buyer|all> <0|1|3>",
     "block status (0 free, 1 blocked, 3 blocked for this lot)"},
    {"close", "c", "close <clock>", "end the clock's auction now (AuctionClosed)"},
    {"drop", "b", "drop <buyer|all>", "cut the buyer's lines to the central system and gateways"},
    {"quit", "", "quit", "stop the hall"},
};

// Parses word as an int into out and checks the range for kind; any other kind, such as n, accepts
// every int. out holds the parsed value even when false is returned.
bool ReadNumber(const QString& word, char kind, int& out)
{
    bool ok = false;
    out = word.toInt(&ok);
    switch (kind) {
    case 'c':
        return ok && out >= 1 && out <= 2;
    case 'z':
        return ok && ((out >= 1 && out <= 2) || out == -1);
    case 'f':
        return ok && (out == 0 || out == 1);
    case 'm':
        return ok && (out == 0 || out == 1 || out == 3);
    default:
        return ok;
    }
}

} // namespace

std::optional<TAdminCommand> ParseAdminCommand(const QString& line, QString& error)
{
    static const QRegularExpression kBlanks(u"\\s+"_s);
    const QString trimmed = line.trimmed();
    // The first word is lower-cased, so STATUS and status both match.
    const QString name = trimmed.section(kBlanks, 0, 0).toLower();
    const CommandEntry* known = nullptr;
    for (const CommandEntry& candidate : kCommands) {
        if (name == QLatin1String(candidate.name))
            known = &candidate;
    }
    if (!known) {
        error = u"unknown command '%1' (help lists them)"_s.arg(name);
        return std::nullopt;
    }
    TAdminCommand command;
    command.Name = known->name;
    // Everything after the name; on a one-word line this is empty.
    QString rest = trimmed.section(kBlanks, 1);
    const QString usage = u"usage: "_s + QString::fromLatin1(known->usage);
    for (const char* kind = known->arguments; *kind; ++kind) {
        // A t swallows the rest of the line with its inner spacing and ends the pattern; an empty
        // rest gives empty text.
        if (*kind == 't') {
            for (const QChar c : rest) {
                // Characters above 0xff are refused here, since toLatin1 would otherwise replace
                // them.
                if (c.unicode() > 0xff) {
                    error = u"the text holds '%1', which does not fit 8-bit text"_s.arg(c);
                    return std::nullopt;
                }
            }
            command.Text = rest.toLatin1();
            rest.clear();
            break;
        }
        const QString word = rest.section(kBlanks, 0, 0);
        rest = rest.section(kBlanks, 1);
        int number = 0;
        if (word.isEmpty() ||
            (*kind == 'b' ? word.size() > 15 : !ReadNumber(word, *kind, number))) {
            error = usage;
            return std::nullopt;
        }
        // Buyer ids are upper-cased, so all becomes ALL. For example, credit jan 2 1 500 gives
        // Buyer JAN and Numbers {2, 1, 500}.
        if (*kind == 'b')
            command.Buyer = word.toLatin1().toUpper();
        else
            command.Numbers.append(number);
    }
    // Words beyond the pattern make the line invalid, as in close 1 2.
    if (!rest.isEmpty()) {
        error = usage;
        return std::nullopt;
    }
    return command;
}

QString AdminHelp()
{
    QString help;
    for (const CommandEntry& known : kCommands)
        help += u"  %1\n      %2\n"_s.arg(QString::fromLatin1(known.usage),
                                          QString::fromLatin1(known.help));
    return help;
}

} // namespace farbidder::hall
