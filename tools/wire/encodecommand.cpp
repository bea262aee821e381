/*
 * Reads one JSON object per input line and writes the wire frame for it in the chosen connection's
 * format. A line may name a catalogue message, which is first rewritten into trigger and body, or
 * give those directly. Each frame is optionally AES-encrypted, ended by CR on TCP, and written raw
 * or as one hex line. A bad line is reported on err with its line number and encoding goes on.
 */
#include "commands.h"
#include "namedmessages.h"
#include "support/trafficencryption.h"
#include "wirejson.h"

#include <QJsonDocument>

namespace farbidder::wire {

namespace {

QByteArray ErrorLine(int lineNumber, const QString& error)
{
    return JsonLine({{QStringLiteral("line"), lineNumber}, {QStringLiteral("error"), error}});
}

} // namespace

int RunEncode(const WireOptions& options, QIODevice& in, QIODevice& out, QIODevice& err)
{
    const messaging::FrameFormat format = options.FrameFormatOnConnection();
    // Only UDP unicast frames carry the client id; every other connection passes -1 to BuildFrame.
    const bool udpUnicast = options.connection == messaging::TQMXConnectiontype::ctUDPUnicast;
    support::TQmxEncryption aes;
    int lineNumber = 0;
    bool failed = false;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine().trimmed();
        ++lineNumber;
        if (line.isEmpty())
            continue;
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
        QString error = doc.isObject() ? QString() : QStringLiteral("not a JSON object");
        // A parse error overrides the "not a JSON object" text, so the reported reason is the
        // parser's own.
        if (parseError.error != QJsonParseError::NoError)
            error = parseError.errorString();
        QJsonObject object = doc.object();
        std::optional<messaging::TQMXMessageStruc> msg;
        if (error.isEmpty() && ResolveNamedMessage(object, options.catalogue, error))
            msg = MessageOfJson(object, format.Delimiter, error);
        if (!msg) {
            err.write(ErrorLine(lineNumber, error));
            failed = true;
            continue;
        }
        // A new message carries the sender's packing switches in its flags, as the manager sets
        // them.
        if (!doc.object().contains(QStringLiteral("flags")))
            msg->Flags = static_cast<quint8>((format.UseCompression ? 1 : 0) |
                                             (format.UseEncryption ? 2 : 0));
        QByteArray bytes =
            messaging::BuildFrame(format, {}, *msg, udpUnicast ? options.clientId : -1);
        if (options.aes)
            bytes = aes.Encrypt(bytes);
        // The CR goes on after encryption, so the line end that cuts a TCP stream stays readable.
        if (options.IsTcp())
            bytes += messaging::wire::CR;
        out.write(options.hex ? bytes.toHex() + '\n' : bytes);
    }
    // Any failed line makes the exit code 1, though every good line was still written.
    return failed ? 1 : 0;
}

} // namespace farbidder::wire
