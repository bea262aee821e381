// farbidder-wire: encodes and decodes the auction network's frames exactly as the message
// manager does, for operators who debug the network and for our own tests.
#include "commands.h"
#include "support/helpversion.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <unistd.h>

using namespace farbidder::wire;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    QFile in, out, err;
    in.open(stdin, QIODevice::ReadOnly);
    // Unbuffered: a running proxy's lines must reach a reading pipe at once.
    out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(STDERR_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);

    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        out.write(kWireUsage);
        return 0;
    }
    if (arguments.contains(QStringLiteral("--version")) ||
        arguments.contains(QStringLiteral("-v"))) {
        out.write("farbidder-wire " + farbidder::support::ProgramVersion().toLatin1() + '\n');
        return 0;
    }
    QString error;
    const std::optional<WireOptions> options = ParseWireOptions(arguments, error);
    if (!options) {
        err.write("farbidder-wire: " + error.toLocal8Bit() + '\n' + kWireUsage);
        return 2;
    }
    if (options->command == u"proxy")
        return RunProxy(*options, out, err);
    return options->command == u"encode" ? RunEncode(*options, in, out, err)
                                         : RunDecode(*options, in, out);
}
