#include "streamdecoder.h"

#include "messaging/inputcutter.h"
#include "wirejson.h"

namespace farbidder::wire {

StreamDecoder::StreamDecoder(const WireOptions& options, QIODevice& out, QJsonObject extra)
    : options_(options), out_(out), extra_(std::move(extra))
{
}

void StreamDecoder::Read(QByteArray data)
{
    if (options_.aes)
        data = aes_.Decrypt(data);
    const messaging::FrameFormat format = options_.FrameFormatOnConnection();
    const messaging::CutFrames cut =
        options_.IsTcp() ? messaging::CutTcpLine(pending_, data, format.Layout)
        : options_.connection == messaging::TQMXConnectiontype::ctSerial
            ? messaging::CutSerial(pending_, data)
            : messaging::CutDatagram(pending_, data, format.Layout);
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
        if (!messaging::DecodeFrame(format, source, frame, msg, &clientNumber, report))
            return;
    } catch (const std::exception& e) {
        Error(QString::fromLatin1(e.what()));
        return;
    }
    Write(DecodedMessageJson(msg, clientNumber, format.Delimiter));
    ++decoded_;
}

void StreamDecoder::Write(QJsonObject line)
{
    for (auto it = extra_.begin(); it != extra_.end(); ++it)
        line.insert(it.key(), it.value());
    out_.write(JsonLine(line));
}

} // namespace farbidder::wire
