/*
 * Parses one admin line against a command table. The longest table name that begins the line picks
 * the entry, and that entry's argument letters are then read one by one from the remaining words
 * into a TAdminCommand. Numbers go into Numbers in reading order; the buyer, address or fault go
 * into their own fields, settings into Settings and trailing text into Text. Any mismatch gives
 * std::nullopt with an error naming the usage, the usages under a first word, or an unknown
 * command. The same table produces the help listing.
 */
#include "hall/admincommands.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace farbidder::hall {

using namespace Qt::StringLiterals;

namespace {

// Arguments: b buyer or "all", c clock (1..2), z clock or -1, n whole number, u whole number
// from 0, U an optional one (0 when left out), f 0 or 1, m block mode (0, 1 or 3), o "on" or
// "off", l "off", "never" or milliseconds, g a gateway fault, a an optional IPv4 address,
// k name=value settings, t the rest of the line.
struct CommandEntry {
    // One or two lowercase words; the line's words are lowered before they are compared with
    // these.
    const char* name;
    // One letter per argument, read in this order from the words after the name, with the letters
    // as listed above.
    const char* arguments;
    // Shown after "usage: " when a line does not fit, and as the first line of each help entry.
    const char* usage;
    const char* help;
};

// The order sets the help listing; for matching it only matters when two names are equally long,
// where the first one in the table wins.
constexpr CommandEntry kCommands[] = {
    {"help", "", "help", "this list"},
    {"status", "", "status", "clocks, lots, lines and logged-in buyers"},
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
    {"allow", "bcf", "allow <buyer|all> <clock> <0|1>",
     "ClockBuyerData with Allowed False/True (False: he drops out of the lot on the clock)"},
    {"block", "cbm", "block <clock> <buyer|all> <0|1|3>",
     "block status (0 free, 1 blocked, 3 blocked for this lot; blocked: he drops out of it)"},
    {"pricechange", "bcuu", "pricechange <buyer|all> <clock> <price> <step>", "PriceChange"},
    {"versions", "buu", "versions <buyer|all> <current> <work>",
     "the versions his next log-in responses give (current: update offered, work: forced)"},
    {"close", "c", "close <clock>", "end the clock's auction now (AuctionClosed)"},
    {"reopen", "c", "reopen <clock>",
     "open a closed clock again (its lots not sold yet, else its catalogue again)"},
    {"clockinfo", "cba", "clockinfo <clock> <buyer|all> [address]",
     "the clock's buyer data, information and settings again (all: to the multicast group "
     "too); with an address the gateway moves there first"},
    {"settings", "ck", "settings <clock> <name=value ...>",
     "change the clock's settings and send them: up, down (ms a step), setback, good, average, "
     "poor (ms), maxinput"},
    {"drop", "b", "drop <buyer|all>", "cut the buyer's lines to the central system and gateways"},
    {"fault checkalive", "bo", "fault checkalive <buyer|all> <on|off>",
     "the central system leaves his check-alives unanswered, his line open"},
    {"fault join", "bo", "fault join <buyer|all> <on|off>",
     "the central system leaves his join unanswered (no \"_UCC\")"},
    {"fault login", "bl", "fault login <buyer|all> <ms|never|off>",
     "his log-in answered that late, or never"},
    {"fault delay", "buU", "fault delay <buyer|all> <ms> [jitter ms]",
     "every frame to his lines leaves that much later (0: on time)"},
    {"fault gateway", "cg", "fault gateway <clock> <drop|refuse|silent|off>",
     "the gateway cuts its lines, refuses connections, or reads and sends nothing; off: works"},
    {"fault list", "", "fault list", "the faults in force"},
    {"fault clear", "", "fault clear", "lift every fault"},
    {"desk press", "u", "desk press <button>",
     "a hall buyer presses the button on the slave clock's board (from 1)"},
    {"desk release", "u", "desk release <button>", "a hall buyer lets the button go"},
    {"desk clear", "", "desk clear", "every button of the desk let go"},
    {"quit", "", "quit", "stop the hall"},
};

struct SettingRange {
    const char* name;
    int min;
    int max;
};

// Inclusive bounds for each name=value word of the settings command; any other name refuses the
// whole command.
constexpr SettingRange kSettings[] = {
    {"up", 10, 10000},      {"down", 10, 10000}, {"setback", 0, 1000},    {"good", 0, 600000},
    {"average", 0, 600000}, {"poor", 0, 600000}, {"maxinput", 0, 600000},
};

// Compared after lowercasing, so "DROP" is accepted and stored as "drop".
constexpr const char* kGatewayFaults[] = {"drop", "refuse", "silent", "off"};

bool ReadNumber(const QString& word, char kind, int& out)
{
    const QString lower = word.toLower();
    // Words come before numbers: for 'o', "on" gives 1 and "off" 0; for 'l', "off" gives 0 and
    // "never" -1.
    if (kind == 'o' && (lower == u"on"_s || lower == u"off"_s)) {
        out = lower == u"on"_s ? 1 : 0;
        return true;
    }
    if (kind == 'l' && (lower == u"off"_s || lower == u"never"_s)) {
        out = lower == u"off"_s ? 0 : -1;
        return true;
    }
    bool ok = false;
    out = word.toInt(&ok);
    // Kinds not listed, such as 'n', accept any integer including negative ones; 'z' takes only 1,
    // 2 or -1, so "0" fails.
    switch (kind) {
    case 'c':
        return ok && out >= 1 && out <= 2;
    case 'z':
        return ok && ((out >= 1 && out <= 2) || out == -1);
    case 'f':
        return ok && (out == 0 || out == 1);
    case 'm':
        return ok && (out == 0 || out == 1 || out == 3);
    case 'u':
    case 'U':
    case 'l':
        return ok && out >= 0;
    // For 'o' only the two words count; a number is refused.
    case 'o':
        return false;
    default:
        return ok;
    }
}

bool ReadSettings(const QStringList& words, TAdminCommand& command)
{
    for (const QString& word : words) {
        // The name is everything before the first '=' and the value everything after it. So
        // "up=200" gives up and 200, while a word without '=' or "up=5=6" has no number and fails.
        const QString name = word.section(u'=', 0, 0).toLower();
        bool ok = false;
        const int value = word.section(u'=', 1).toInt(&ok);
        const auto known =
            std::find_if(std::begin(kSettings), std::end(kSettings),
                         [&](const SettingRange& s) { return name == QLatin1String(s.name); });
        // One bad word refuses the whole command; "up=5" fails because up allows 10 to 10000. A
        // name given twice is appended twice.
        if (!ok || known == std::end(kSettings) || value < known->min || value > known->max)
            return false;
        command.Settings.append({name.toLatin1(), value});
    }
    // A settings command with no name=value word at all is refused.
    return !words.isEmpty();
}

bool IsEightBit(const QString& text, QString& error)
{
    for (const QChar c : text) {
        // A character above 0xff would not survive the later toLatin1, so it is refused here, and
        // the error names the first such character.
        if (c.unicode() > 0xff) {
            error = u"the text holds '%1', which does not fit 8-bit text"_s.arg(c);
            return false;
        }
    }
    return true;
}

// The entry whose words begin the line; the longest such name wins.
const CommandEntry* Match(const QStringList& words)
{
    const CommandEntry* known = nullptr;
    qsizetype matched = 0;
    for (const CommandEntry& candidate : kCommands) {
        const QStringList name = QString::fromLatin1(candidate.name).split(u' ');
        // Skips names longer than the line and names no longer than the best match so far, so a
        // longer name replaces a shorter one but an equal one does not.
        if (name.size() > words.size() || name.size() <= matched)
            continue;
        bool same = true;
        for (qsizetype i = 0; i < name.size(); ++i)
            same = same && words[i].toLower() == name[i];
        if (same) {
            known = &candidate;
            matched = name.size();
        }
    }
    return known;
}

QString UnknownCommand(const QString& first)
{
    QStringList usages;
    for (const CommandEntry& candidate : kCommands) {
        // A first word that begins a two-word name, such as "fault" alone or with an unknown
        // second word, lists the usages of every command under it, joined by "; ".
        if (QString::fromLatin1(candidate.name).startsWith(first + u' '))
            usages.append(QString::fromLatin1(candidate.usage));
    }
    return usages.isEmpty() ? u"unknown command '%1' (help lists them)"_s.arg(first)
                            : u"usage: "_s + usages.join(u"; "_s);
}

} // namespace

std::optional<TAdminCommand> ParseAdminCommand(const QString& line, QString& error)
{
    // Splits on any run of whitespace; the static pattern is compiled only once.
    static const QRegularExpression kBlanks(u"\\s+"_s);
    const QString trimmed = line.trimmed();
    const QStringList words = trimmed.split(kBlanks, Qt::SkipEmptyParts);
    // A blank line has no words and is reported as unknown command ''.
    const CommandEntry* known = words.isEmpty() ? nullptr : Match(words);
    if (!known) {
        error = UnknownCommand(words.value(0).toLower());
        return std::nullopt;
    }
    TAdminCommand command;
    command.Name = known->name;
    // Drops the name's words: "fault delay" holds one space, so two words go.
    QStringList rest = words.mid(QByteArray(known->name).count(' ') + 1);
    const QString usage = u"usage: "_s + QString::fromLatin1(known->usage);
    const auto fail = [&] {
        error = usage;
        return std::nullopt;
    };
    for (const char* kind = known->arguments; *kind; ++kind) {
        if (*kind == 't') {
            // The text keeps its own blanks: everything after the last argument read.
            const qsizetype taken = words.size() - rest.size();
            QString text = trimmed;
            for (qsizetype i = 0; i < taken; ++i)
                text = text.section(kBlanks, 1);
            if (!IsEightBit(text, error))
                return std::nullopt;
            command.Text = text.toLatin1();
            // The text, like the settings below, takes every remaining word and ends the reading.
            rest.clear();
            break;
        }
        if (*kind == 'k') {
            if (!ReadSettings(rest, command))
                return fail();
            rest.clear();
            break;
        }
        // Only U and a may be left out. A missing U still appends 0, so each number keeps its
        // position in Numbers; a missing a leaves Word empty.
        const bool optional = *kind == 'U' || *kind == 'a';
        if (rest.isEmpty()) {
            if (!optional)
                return fail();
            if (*kind == 'U')
                command.Numbers.append(0);
            continue;
        }
        const QString word = rest.takeFirst();
        int number = 0;
        if (*kind == 'b') {
            // A buyer longer than 15 characters or not in 8-bit text fails with the usage. The
            // name is uppercased, so "all" becomes "ALL".
            if (word.size() > 15 || !IsEightBit(word, error))
                return fail();
            command.Buyer = word.toLatin1().toUpper();
        } else if (*kind == 'a') {
            // Only an IPv4 address passes; an IPv6 address or any other word fails.
            if (QHostAddress(word).protocol() != QAbstractSocket::IPv4Protocol)
                return fail();
            command.Word = word.toLatin1();
        } else if (*kind == 'g') {
            const QByteArray fault = word.toLower().toLatin1();
            if (std::none_of(std::begin(kGatewayFaults), std::end(kGatewayFaults),
                             [&](const char* name) { return fault == name; }))
                return fail();
            command.Word = fault;
        } else if (ReadNumber(word, *kind, number)) {
            command.Numbers.append(number);
        } else {
            return fail();
        }
    }
    // Words left after the last argument make the line a usage error, as with "status now".
    if (!rest.isEmpty())
        return fail();
    return command;
}

QString AdminHelp()
{
    QString help;
    // Each command gets a usage line, with its description indented on the line below.
    for (const CommandEntry& known : kCommands)
        help += u"  %1\n      %2\n"_s.arg(QString::fromLatin1(known.usage),
                                          QString::fromLatin1(known.help));
    return help;
}

} // namespace farbidder::hall
