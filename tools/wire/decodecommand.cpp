#include "commands.h"
#include "messaging/inputcutter.h"
#include "support/qmxencryption.h"
#include "wirejson.h"

#include <QByteArrayList>

namespace farbidder::wire {

namespace {

using messaging::CutFrames;

bool IsHexText(QByteArrayView text)
{
    return text.size() % 2 == 0 && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c));
           });
}

class Decoder {
public:
    Decoder(const WireOptions& options, QIODevice& out) : options_(options), out_(out) {}

    // One read as the connection delivers it: a datagram, a serial read, or a TCP line.
    void Read(QByteArray data)
    {
        if (options_.aes)
            data = aes_.Decrypt(data);
        const messaging::FrameFormat format = options_.FrameFormatOnConnection();
        const CutFrames cut = options_.IsTcp()
                                  ? messaging::CutTcpLine(pending_, data, format.Layout)
                              : options_.connection == messaging::TQMXConnectiontype::ctSerial
                                  ? messaging::CutSerial(pending_, data)
                                  : messaging::CutDatagram(pending_, data, format.Layout);
        for (const QByteArrayView frame : cut.frames)
            DecodeOne(format, frame);
    }

    void Error(const QString& text) { out_.write(JsonLine({{QStringLiteral("error"), text}})); }
    int Decoded() const { return decoded_; }

private:
    void DecodeOne(const messaging::FrameFormat& format, QByteArrayView frame)
    {
        const messaging::TQMXControlChars controlChars;
        const messaging::FrameSource source{controlChars,
                                            options_.connection ==
                                                messaging::TQMXConnectiontype::ctUDPUnicast,
                                            {},
                                            0};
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
        out_.write(JsonLine(DecodedMessageJson(msg, clientNumber, format.Delimiter)));
        ++decoded_;
    }

    const WireOptions& options_;
    QIODevice& out_;
    support::TQmxEncryption aes_;
    QByteArray pending_;
    int decoded_ = 0;
};

} // namespace

int RunDecode(const WireOptions& options, QIODevice& in, QIODevice& out)
{
    Decoder decoder(options, out);
    QByteArrayList reads;
    const QByteArray input = in.readAll();
    if (options.hex) {
        for (const QByteArray& line : input.split('\n')) {
            const QByteArray text = line.trimmed();
            if (text.isEmpty())
                continue;
            if (IsHexText(text))
                reads.append(QByteArray::fromHex(text));
            else
                decoder.Error(
                    QStringLiteral("not hexadecimal text: %1").arg(JsonText(text.left(40))));
        }
    } else {
        reads.append(input);
    }

    if (options.IsTcp()) {
        // The stream is cut into lines at CR, as the socket layer delivers it.
        messaging::LineAssembler lines;
        for (const QByteArray& bytes : reads) {
            if (!lines.Feed(bytes, [&decoder](const QByteArray& line) { decoder.Read(line); }))
                decoder.Error(QStringLiteral("line too long, dropped"));
        }
    } else {
        for (const QByteArray& bytes : reads)
            decoder.Read(bytes);
    }
    return decoder.Decoded() > 0 ? 0 : 1;
}

} // namespace farbidder::wire
