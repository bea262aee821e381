#include "support/helpversion.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <vector>

namespace farbidder::support {

using namespace Qt::StringLiterals;

namespace {

bool Asked(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"--help", "-h", "-?", "--version", "-v"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

QString ProgramVersion()
{
    return QStringLiteral(FARBIDDER_VERSION);
}

std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const TProgramHelp& help)
{
    if (!Asked(argc, argv))
        return std::nullopt;
    // A core application knows the program's arguments and touches no window system. The usage
    // line names the program as it is called, without the folder it was started from.
    QByteArray name = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toLocal8Bit();
    std::vector<char*> arguments(argv, argv + argc);
    arguments[0] = name.data();
    int count = argc;
    const QCoreApplication application(count, arguments.data());
    QCoreApplication::setApplicationName(QString::fromLocal8Bit(name));
    QCoreApplication::setApplicationVersion(ProgramVersion());

    QCommandLineParser parser;
    parser.setApplicationDescription(help.Description);
    // Qt's own help option would offer --help-all, the options of Qt itself, which mean
    // nothing to a user of ours.
    const QCommandLineOption helpOption({u"h"_s, u"?"_s, u"help"_s}, u"Show this help."_s);
    const QCommandLineOption versionOption({u"v"_s, u"version"_s}, u"Show the version."_s);
    parser.addOptions({helpOption, versionOption});
    for (const TProgramHelp::Argument& argument : help.Arguments)
        parser.addPositionalArgument(argument.Name, argument.Description,
                                     u'[' + argument.Syntax + u']');
    parser.addOptions(help.Options);
    // Words it does not know are the program's business, not an error here.
    parser.parse(QCoreApplication::arguments());

    const QString answer =
        parser.isSet(versionOption) && !parser.isSet(helpOption)
            ? QCoreApplication::applicationName() + u' ' + ProgramVersion() + u'\n'
            : parser.helpText();
    std::fputs(answer.toLocal8Bit().constData(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace farbidder::support
