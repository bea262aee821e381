/*
 * Reads the wire tool's command line into a WireOptions value and answers questions about the
 * chosen connection. ParseWireOptions takes the first argument as the command and walks the
 * options in order. Each option that needs a value takes the argument after it, and parsing stops
 * at the first error. The command and the proxy endpoints are checked only after every option has
 * been read, and kWireUsage is the help text describing those options.
 */
#include "wireoptions.h"

#include "protocol/catalogues.h"

namespace farbidder::wire {

using messaging::TQMXConnectiontype;
using messaging::TQMXProtocolstructure;

const char* const kWireUsage =
    "usage: farbidder-wire encode|decode [--layout marvo|kdz] "
    "[--connection tcp|udp|multicast|serial] [--client-id N] [--zlib] [--xor] [--aes] [--hex]\n"
    "       [--catalogue clock|hall]\n"
    "       farbidder-wire proxy --listen ADDR:PORT --to ADDR:PORT [--layout marvo|kdz] [--aes]\n"
    "  encode  reads one JSON message per line, writes the bytes the manager writes\n"
    "          ({\"trigger\":\"Li\",\"body\":[\"7\",\"192.0.2.7\",\"F\"],\"serial\":12})\n"
    "  decode  reads bytes as they arrive on that connection, prints one JSON line per message\n"
    "  proxy   forwards a TCP session unchanged both ways and prints each message it sees,\n"
    "          with \"direction\" (\"to-server\" or \"to-client\") and \"client\"\n"
    "  --hex   hexadecimal text instead of bytes, one datagram (or read) per line\n"
    "  --catalogue  names each decoded message and its parts (\"message\", \"parts\"), and lets\n"
    "          encode read "
    "{\"message\":\"FarbidderLogin\",\"parts\":{\"IsSlaveClock\":false,...}}\n";

namespace {

// "ADDR:PORT" with a port from 1 to 65535.
bool ParseEndpoint(const QString& text, QString& address, quint16& port)
{
    const qsizetype colon = text.lastIndexOf(u':');
    bool ok = false;
    const int number = colon > 0 ? text.mid(colon + 1).toInt(&ok) : 0;
    if (!ok || number < 1 || number > 65535)
        return false;
    // The outputs are written only on success, so a failed parse leaves address and port as they
    // were.
    address = text.left(colon);
    port = static_cast<quint16>(number);
    return true;
}

} // namespace

messaging::FrameFormat WireOptions::FrameFormatOnConnection() const
{
    messaging::FrameFormat f = format;
    // Only the copy changes, so format keeps the layout chosen with --layout.
    if (connection == TQMXConnectiontype::ctSerial)
        f.Layout = TQMXProtocolstructure::psKDZNormal;
    return f;
}

bool WireOptions::IsDatagram() const
{
    return connection == TQMXConnectiontype::ctUDPUnicast ||
           connection == TQMXConnectiontype::ctMultiCast;
}

bool WireOptions::IsTcp() const
{
    return connection == TQMXConnectiontype::ctTCPClient ||
           connection == TQMXConnectiontype::ctTCPServer;
}

std::optional<WireOptions> ParseWireOptions(const QStringList& arguments, QString& error)
{
    WireOptions o;
    if (arguments.isEmpty()) {
        error = QStringLiteral("no command given");
        return std::nullopt;
    }
    o.command = arguments.front();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        const auto value = [&]() -> QString {
            // A missing value yields an empty string, which every check below rejects (e.g.
            // "unknown layout ''"); i moves past a consumed value so it is not read again as an
            // option.
            return i + 1 < arguments.size() ? arguments[++i] : QString();
        };
        if (a == u"--layout") {
            const QString v = value();
            // Repeating an option is allowed; the last value wins.
            if (v == u"marvo")
                o.format.Layout = TQMXProtocolstructure::psMarvo;
            else if (v == u"kdz")
                o.format.Layout = TQMXProtocolstructure::psKDZNormal;
            else
                error = QStringLiteral("unknown layout '%1'").arg(v);
        } else if (a == u"--connection") {
            const QString v = value();
            if (v == u"tcp")
                o.connection = TQMXConnectiontype::ctTCPClient;
            else if (v == u"udp")
                o.connection = TQMXConnectiontype::ctUDPUnicast;
            else if (v == u"multicast")
                o.connection = TQMXConnectiontype::ctMultiCast;
            else if (v == u"serial")
                o.connection = TQMXConnectiontype::ctSerial;
            else
                error = QStringLiteral("unknown connection kind '%1'").arg(v);
        } else if (a == u"--client-id") {
            bool ok = false;
            o.clientId = value().toInt(&ok);
            if (!ok || o.clientId < 0)
                error = QStringLiteral("--client-id needs a number of 0 or more");
        } else if (a == u"--zlib") {
            o.format.UseCompression = true;
        } else if (a == u"--xor") {
            o.format.UseEncryption = true;
        } else if (a == u"--aes") {
            o.aes = true;
        } else if (a == u"--hex") {
            o.hex = true;
        } else if (a == u"--catalogue") {
            const QString v = value();
            if (v == u"clock")
                o.catalogue = &protocol::ClockCatalogue();
            else if (v == u"hall")
                o.catalogue = &protocol::HallCatalogue();
            else
                error = QStringLiteral("unknown catalogue '%1' (clock or hall)").arg(v);
        } else if (a == u"--listen" || a == u"--to") {
            const bool listen = a == u"--listen";
            const QString v = value();
            if (!ParseEndpoint(v, listen ? o.listenAddress : o.targetAddress,
                               listen ? o.listenPort : o.targetPort))
                error = QStringLiteral("%1 needs ADDR:PORT, not '%2'").arg(a, v);
        } else {
            error = QStringLiteral("unknown option '%1'").arg(a);
        }
        // Returning after each option reports the first problem and leaves the remaining arguments
        // unread.
        if (!error.isEmpty())
            return std::nullopt;
    }
    // The command is checked after the options, so a bad option is reported before an unknown
    // command.
    if (o.command != u"encode" && o.command != u"decode" && o.command != u"proxy") {
        error = QStringLiteral("unknown command '%1'").arg(o.command);
        return std::nullopt;
    }
    // ParseEndpoint never stores port 0, so 0 means that option was not given.
    if (o.command == u"proxy" && (o.listenPort == 0 || o.targetPort == 0)) {
        error = QStringLiteral("proxy needs --listen ADDR:PORT and --to ADDR:PORT");
        return std::nullopt;
    }
    return o;
}

} // namespace farbidder::wire
