/*
 * Turns the raw bytes of one connection into JSON lines. Read decrypts each read when AES is on
 * and cuts it into frames according to the connection kind. DecodeOne decodes each frame,
 * optionally masks secret parts and adds catalogue names. Write then appends the extra fields and
 * writes one line to the output device, and decoding failures become "error" lines instead of
 * ending the stream.
 */
#include "streamdecoder.h"

#include "messaging/bodycodec.h"
#include "namedmessages.h"
#include "protocol/catalogues.h"
#include "wirejson.h"

namespace farbidder::wire {

namespace {

// A buyer's password (and the list pages' one) never reaches the output, whoever keeps it.
void HideSecrets(messaging::TQMXMessageStruc& msg, char delimiter)
{
    // Secret parts are looked up in the clock catalogue by trigger, whatever catalogue the options
    // name; a trigger it does not list, or lists with no secret part, leaves the body untouched.
    const protocol::CatalogueMessage* listing = protocol::ClockCatalogue().ByTrigger(msg.Trigger);
    if (!listing)
        return;
    const auto& parts = listing->Parts;
    if (std::none_of(parts.begin(), parts.end(), [](const auto& part) { return part.IsSecret(); }))
        return;
    msg.Body = messaging::HideValues(msg.Body, delimiter, [&parts](qsizetype i) {
        return i < qsizetype(parts.size()) && parts[size_t(i)].IsSecret();
    });
}

} // namespace

StreamDecoder::StreamDecoder(const WireOptions& options, QIODevice& out, QJsonObject extra)
    : options_(options), out_(out), extra_(std::move(extra))
{
}

void StreamDecoder::Read(QByteArray data)
{
    // Decryption comes before cutting, so frame boundaries are searched in plain bytes.
    if (options_.aes)
        data = aes_.Decrypt(data);
    const messaging::FrameFormat format = options_.FrameFormatOnConnection();
    // TCP and serial input keep unfinished bytes in pending_ across reads; a datagram is cut on
    // its own, so no frame spans two datagrams.
    const messaging::CutFrames cut =
        options_.IsTcp() ? messaging::CutTcpLine(pending_, data, format.Layout)
        : options_.connection == messaging::TQMXConnectiontype::ctSerial
            ? messaging::CutSerial(pending_, data)
            : messaging::CutDatagram(data, format.Layout);
    for (const QByteArrayView frame : cut.frames)
        DecodeOne(format, frame);
}

void StreamDecoder::Error(const QString& text)
{
    Write({{QStringLiteral("error"), text}});
}

void StreamDecoder::DecodeOne(const messaging::FrameFormat& format, QByteArrayView frame)
{
    const messaging::TQMXControlChars controlChars;
    const messaging::FrameSource source{
        controlChars, options_.connection == messaging::TQMXConnectiontype::ctUDPUnicast, {}, 0};
    messaging::TQMXMessageStruc msg;
    int clientNumber = -1;
    try {
        const auto report = [this](const QByteArray& text) { Error(JsonText(text)); };
        // A false return means the frame was not decoded; its problem was already printed through
        // report, so nothing is written or counted here.
        if (!messaging::DecodeFrame(format, source, frame, msg, &clientNumber, report))
            return;
    } catch (const std::exception& e) {
        Error(QString::fromLatin1(e.what()));
        return;
    }
    if (options_.hideSecrets)
        HideSecrets(msg, format.Delimiter);
    const protocol::CatalogueMessage* named =
        options_.catalogue && !messaging::IsInternalTrigger(msg.Trigger)
            ? options_.catalogue->ByTrigger(msg.Trigger)
            : nullptr;
    Write(DecodedMessageJson(msg, clientNumber, format.Delimiter),
          named ? NamedMessageFields(*named, messaging::SplitBody(msg.Body, format.Delimiter))
                : QByteArray());
    // Only a frame that decoded reaches this line, so decoded_ counts printed messages, not error
    // lines.
    ++decoded_;
}

void StreamDecoder::Write(QJsonObject line, const QByteArray& named)
{
    // An extra field replaces a message field of the same name.
    for (auto it = extra_.begin(); it != extra_.end(); ++it)
        line.insert(it.key(), it.value());
    QByteArray text = JsonLine(line);
    // Written by hand so the parts keep their wire order; the line ends in "}\n".
    if (!named.isEmpty())
        text.insert(text.size() - 2, ',' + named);
    out_.write(text);
}

} // namespace farbidder::wire
