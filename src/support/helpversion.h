#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <optional>

namespace farbidder::support {

// The version every program of ours says it is (the project's version).
QString ProgramVersion();

// What --help tells of a program besides --help and --version.
struct TProgramHelp {
    QString Description;
    // Words the program takes that are not options: the name ("clusterid="), how the usage
    // line shows it ("clusterid=ID") and one line of what it does.
    struct Argument {
        QString Name;
        QString Syntax;
        QString Description;
    };
    QList<Argument> Arguments;
    QList<QCommandLineOption> Options;
};

// --help (-h, -?) and --version (-v) answered the way programs on Linux answer them: on
// the standard output, with exit code 0, before the program has made anything else, a window system
// least of all, so they work on a console without a display. The program's other arguments are left
// to it. The exit code when it answered; nothing when neither was asked for (then no application
// object was made).
std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const TProgramHelp& help);

} // namespace farbidder::support
