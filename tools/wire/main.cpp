// farbidder-wire: encodes and decodes the auction network's frames exactly as the message
// manager does, for operators who debug the network and for our own tests.
#include "commands.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

using namespace farbidder::wire;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    QFile in, out, err;
    in.open(stdin, QIODevice::ReadOnly);
    out.open(stdout, QIODevice::WriteOnly);
    err.open(stderr, QIODevice::WriteOnly);

    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        out.write(kWireUsage);
        return 0;
    }
    QString error;
    const std::optional<WireOptions> options = ParseWireOptions(arguments, error);
    if (!options) {
        err.write("farbidder-wire: " + error.toLocal8Bit() + '\n' + kWireUsage);
        return 2;
    }
    return options->command == u"encode" ? RunEncode(*options, in, out, err)
                                         : RunDecode(*options, in, out);
}
