/*
 * Builds and decodes protocol frames in two layouts: the plain one (SOH, header, STX, DLE-escaped
 * rest, ETX, checksum byte) and the tagged one, where each field starts with DLE and a tag byte.
 * Sending assembles trigger, header numbers and body, then compresses and encrypts; decoding
 * decrypts first and decompresses after, in the reverse order. The plain layout follows the local
 * format switches, while the tagged layout obeys the sender's flag bits. BuildFrame and
 * DecodeFrame pick the layout; GetRealPos and AddDLE are shared helpers that tell real control
 * bytes from escaped ones.
 */
#include "messaging/frames.h"

#include "messaging/bytecipher.h"
#include "messaging/compression.h"
#include "messaging/errortext.h"

#include <algorithm>
#include <optional>

namespace farbidder::messaging {

namespace {

bool NeedsDLE(char c)
{
    // Exactly the four control bytes a plain frame body escapes; AddDLE uses the same set.
    return c == wire::SOH || c == wire::STX || c == wire::ETX || c == wire::DLE;
}

// The plain layout's unescape: DLE before 0x01..0x05, DLE or '#' marks the next byte as data.
bool IsEscapedByDLE(char c)
{
    return (c >= 0x01 && c <= 0x05) || c == wire::DLE || c == '#';
}

// A control byte is data when an odd number of DLEs stands before it: each data DLE is itself
// doubled, so only the parity of the run tells the escape apart from an escaped DLE.
bool IsMarkedAsData(QByteArrayView bytes, qsizetype at)
{
    qsizetype dles = 0;
    // E.g. DLE DLE ETX: two DLEs, even, so the ETX is real; DLE ETX: one DLE, so it is data.
    while (at - dles > 0 && bytes[at - dles - 1] == wire::DLE)
        ++dles;
    return dles % 2 == 1;
}

// The last `control` byte of the bytes that is not data, or -1.
qsizetype LastRealIndexOf(QByteArrayView bytes, char control)
{
    for (qsizetype p = bytes.lastIndexOf(control); p >= 0;
         p = p > 0 ? bytes.lastIndexOf(control, p - 1) : -1) {
        if (!IsMarkedAsData(bytes, p))
            return p;
    }
    return -1;
}

void AppendUnescaped(QByteArray& out, QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size()) {
        // Plain runs between DLEs are copied whole.
        const qsizetype dle = bytes.indexOf(wire::DLE, i);
        const qsizetype runEnd = dle < 0 ? bytes.size() : dle;
        out.append(bytes.data() + i, runEnd - i);
        if (dle < 0)
            break;
        // A DLE before an escapable byte is dropped and the byte kept, so DLE ETX gives ETX and
        // DLE DLE gives one DLE; any other DLE, or one at the end, stays as data.
        if (dle + 1 < bytes.size() && IsEscapedByDLE(bytes[dle + 1])) {
            out += bytes[dle + 1];
            i = dle + 2;
        } else {
            out += wire::DLE;
            i = dle + 1;
        }
    }
}

QByteArray TransformForSending(QByteArray text, const FrameFormat& format)
{
    // Compression runs before encryption; decoding undoes them in the opposite order.
    if (format.UseCompression)
        text = Compress(text);
    if (format.UseEncryption)
        text = Encrypt(text);
    return text;
}

int ParseInteger(QByteArrayView token)
{
    bool ok = false;
    // Base 10 only; empty tokens, extra characters and values beyond int all fail.
    const int value = token.toInt(&ok, 10);
    if (!ok)
        throw EQMXProtocolException(NotAnIntegerText(token.toByteArray()).toStdString());
    return value;
}

// ---- the plain layout -------------------------------------------------------------------------

QByteArray BuildMarvoFrame(const FrameFormat& format, const TQMXMessageStruc& msg, int clientNumber)
{
    // With delimiter ',' and no transforms, trigger "ABC", client 3, serials 7 and 12 and body "x"
    // give text "ABC,3,7,12,x" and frame SOH "ABC" STX "3,7,12,x" ETX checksum.
    const char d = format.Delimiter;
    QByteArray text;
    text.reserve(msg.Trigger.size() + msg.Body.size() + 32);
    text += msg.Trigger;
    text += d;
    // Internal triggers, those starting with '_', carry no client number or serials; a negative
    // client number is left out.
    if (!msg.Trigger.startsWith('_')) {
        if (clientNumber >= 0)
            text += QByteArray::number(clientNumber) + d;
        text += QByteArray::number(msg.SerialNumber) + d;
        text += QByteArray::number(msg.MessageSerial) + d;
    }
    text += msg.Body;
    text = TransformForSending(std::move(text), format);

    // The delimiter between head and rest is dropped from the frame and put back by the decoder;
    // after transforms the split falls at the first delimiter byte of the transformed data.
    const qsizetype split = text.indexOf(d);
    // The head is written unescaped, so it must not contain control bytes to be read back.
    const QByteArrayView head =
        split < 0 ? QByteArrayView(text) : QByteArrayView(text).first(split);
    const QByteArrayView rest =
        split < 0 ? QByteArrayView() : QByteArrayView(text).sliced(split + 1);

    QByteArray frame;
    frame.reserve(text.size() + rest.size() / 8 + 8);
    frame += wire::SOH;
    frame += head;
    frame += wire::STX;
    const qsizetype escapedStart = frame.size();
    for (const char c : rest) {
        if (NeedsDLE(c))
            frame += wire::DLE;
        frame += c;
    }
    frame += wire::ETX;
    // The checksum covers the escaped rest together with the ETX, which was already appended; the
    // checksum byte itself is never escaped.
    frame += CheckSum(QByteArrayView(frame).sliced(escapedStart));
    return frame;
}

// Strips one decimal header token after the trigger; on a bad number the text stays as it was.
bool TakeHeaderNumbers(QByteArray& text, qsizetype at, char d, int count, int* values,
                       const char* module, const FrameErrorSink& reportError)
{
    // All tokens are parsed before anything is removed, so a failure leaves the text whole while
    // values may be partly written.
    qsizetype pos = at;
    try {
        for (int i = 0; i < count; ++i) {
            const qsizetype end = text.indexOf(d, pos);
            // The last token may run to the end of the text when no delimiter follows it.
            const qsizetype tokenEnd = end < 0 ? text.size() : end;
            values[i] = ParseInteger(QByteArrayView(text).sliced(pos, tokenEnd - pos));
            pos = end < 0 ? text.size() : end + 1;
        }
    } catch (const std::exception& e) {
        if (reportError)
            reportError(ErrorText(e, module));
        return false;
    }
    text.remove(at, pos - at);
    return true;
}

bool DecodeMarvoFrame(const FrameFormat& format, const FrameSource& source, QByteArrayView frame,
                      TQMXMessageStruc& msg, int* clientNumber, const FrameErrorSink& reportError)
{
    const char d = format.Delimiter;
    // The frame starts at the last SOH before its ETX that is not data, and its header ends at
    // the first STX after that: left-overs of a broken line in front, with an SOH and STX of
    // their own, neither take the frame over nor hide it. (A packed header is not escaped, so
    // only the SOH, which always comes first, can be told from data by the DLEs before it.)
    const qsizetype end = GetRealPos(frame);
    // Only bytes before the first real ETX are searched for the frame start; with no real ETX the
    // whole input is.
    const QByteArrayView framed = end < 0 ? frame : frame.first(end);
    const qsizetype soh = LastRealIndexOf(framed, wire::SOH);
    const qsizetype stx = framed.indexOf(wire::STX, soh < 0 ? 0 : soh);
    if (stx < 0)
        return false;
    // Without a real SOH the head starts after the first byte, or is empty when STX comes first.
    const qsizetype headStart = soh < 0 ? std::min<qsizetype>(1, stx) : soh + 1;
    const QByteArrayView head = frame.sliced(headStart, stx - headStart);
    const QByteArrayView rest = frame.sliced(stx + 1);

    QByteArrayView bodyBytes;
    // Without a real ETX in the rest, the body stays empty.
    const qsizetype etx = GetRealPos(rest);
    if (etx >= 0) {
        const bool noCheckSumByte =
            rest.back() == wire::ETX && (rest.size() < 2 || rest[rest.size() - 2] != wire::ETX);
        bodyBytes = rest.first(noCheckSumByte ? etx + 1 : etx);
    }

    QByteArray text;
    text.reserve(head.size() + 1 + bodyBytes.size());
    text += head;
    text += d;
    AppendUnescaped(text, bodyBytes);
    // A frame with neither header nor body bytes is dropped.
    if (head.isEmpty() && bodyBytes.isEmpty())
        return false;
    if (format.UseEncryption)
        text = Decrypt(text);
    if (format.UseCompression)
        text = Decompress(text);

    qsizetype triggerEnd = text.indexOf(d);
    if (triggerEnd < 0)
        triggerEnd = text.size();
    const bool internal = text.startsWith('_');
    *clientNumber = -1;
    msg.SerialNumber = 0;
    msg.MessageSerial = 0;
    if (!internal && triggerEnd < text.size()) {
        // The client number is taken first, so the serials are read from the same position once it
        // is removed.
        if (source.CarriesClientNumber)
            TakeHeaderNumbers(text, triggerEnd + 1, d, 1, clientNumber, "GetClientConenctionId",
                              reportError);
        int serials[2] = {0, 0};
        // On a bad number the error is reported, the serials stay 0 and the unparsed tokens stay
        // at the front of the body.
        if (TakeHeaderNumbers(text, triggerEnd + 1, d, 2, serials,
                              "PLWMessageManager!  //  Procedure : "
                              "TPLWMessageManager.CheckSerialNumbers",
                              reportError)) {
            msg.SerialNumber = serials[0];
            msg.MessageSerial = serials[1];
        }
    }

    msg.Trigger = text.first(triggerEnd);
    // The min covers a text without delimiter, where the whole text is the trigger and the body
    // ends empty.
    text.remove(0, std::min(triggerEnd + 1, text.size()));
    msg.Body = std::move(text);
    msg.PeerAddress = source.Address;
    msg.PeerPort = source.Port;
    return true;
}

// ---- the tagged layouts -----------------------------------------------------------------------

QByteArray BuildKdzFrame(const FrameFormat& format, const TQMXControlChars& cc,
                         const TQMXMessageStruc& msg)
{
    // Trigger and body are joined and transformed as one payload.
    const QByteArray payload =
        TransformForSending(msg.Trigger + format.Delimiter + msg.Body, format);
    QByteArray frame;
    frame.reserve(payload.size() + msg.PeerAddress.size() + msg.SenderNetworkId.size() +
                  msg.DestinationNetworkId.size() + 64);
    // Values are not escaped; a field ends where the decoder next finds DLE followed by the
    // expected tag.
    const auto field = [&frame](char t, const QByteArray& value) {
        frame += wire::DLE;
        frame += t;
        frame += value;
    };
    if (cc.UseStartofHeader)
        field(cc.StartOfHeader, {});
    // The receiver treats bit 1 of this value as compressed and bit 2 as encrypted.
    field(tag::Flags, QByteArray::number(msg.Flags));
    field(tag::RemoteConnectionId, QByteArray::number(msg.RemoteConnectionId));
    field(tag::PeerAddress, msg.PeerAddress);
    field(tag::PeerPort, QByteArray::number(msg.PeerPort));
    field(tag::Sender, msg.SenderNetworkId);
    field(tag::Destination, msg.DestinationNetworkId);
    field(tag::SerialNumber, QByteArray::number(msg.SerialNumber));
    field(tag::Priority, QByteArray::number(msg.Priority));
    field(tag::MessageSerial, QByteArray::number(msg.MessageSerial));
    if (cc.UseStartOfText)
        field(cc.StartOfText, {});
    field(tag::Payload, payload);
    if (cc.UseEndOfText)
        field(cc.EndOfText, {});
    field(tag::CheckSum, {});
    // Unlike the plain layout, this checksum covers only the payload.
    frame += CheckSum(payload);
    return frame;
}

// Reads a tagged frame field by field: each field is the bytes before the next separator.
class TagReader {
public:
    explicit TagReader(QByteArrayView frame) : rest_(frame) {}

    QByteArrayView Until(char first, std::optional<char> second = std::nullopt)
    {
        // The separator is one byte, or two when a second is given.
        char sep[2] = {first, second.value_or('\0')};
        const QByteArrayView separator(sep, second ? 2 : 1);
        const qsizetype at = rest_.indexOf(separator);
        // A missing separator throws rather than returning false, so a cut-off frame surfaces as
        // an exception.
        if (at < 0)
            throw EQMXProtocolException("incomplete frame");
        const QByteArrayView token = rest_.first(at);
        rest_ = rest_.sliced(at + separator.size());
        return token;
    }
    QByteArrayView Field(char t) { return Until(wire::DLE, t); }
    QByteArrayView Rest() const { return rest_; }

private:
    QByteArrayView rest_;
};

bool DecodeKdzFrame(const FrameFormat& format, const FrameSource& source, QByteArrayView frame,
                    TQMXMessageStruc& msg)
{
    const TQMXControlChars& cc = source.ControlChars;
    TagReader reader(frame);
    // Everything up to the Flags tag, including any start-of-header marker, is skipped.
    reader.Until(tag::Flags);
    // Each read returns the bytes before the next field's tag, so this one yields the flags value
    // and every following line reads the field named one line earlier.
    const int flags = ParseInteger(reader.Field(tag::RemoteConnectionId));
    msg.RemoteConnectionId = ParseInteger(reader.Field(tag::PeerAddress));
    msg.PeerAddress = reader.Field(tag::PeerPort).toByteArray();
    msg.PeerPort = ParseInteger(reader.Field(tag::Sender));
    msg.SenderNetworkId = reader.Field(tag::Destination).toByteArray();
    msg.DestinationNetworkId = reader.Field(tag::SerialNumber).toByteArray();
    msg.SerialNumber = ParseInteger(reader.Field(tag::Priority));
    msg.Priority = ParseInteger(reader.Field(tag::MessageSerial));
    if (cc.UseStartOfText) {
        msg.MessageSerial = ParseInteger(reader.Field(cc.StartOfText));
        reader.Field(tag::Payload);
    } else {
        msg.MessageSerial = ParseInteger(reader.Field(tag::Payload));
    }
    QByteArrayView payload;
    if (cc.UseEndOfText) {
        payload = reader.Field(cc.EndOfText);
        reader.Field(tag::CheckSum);
    } else {
        payload = reader.Field(tag::CheckSum);
    }
    msg.Flags = static_cast<quint8>(flags);
    // The checksum is checked only when enabled; on a mismatch false is returned with msg already
    // partly overwritten.
    if (cc.UseCheckSum && (reader.Rest().isEmpty() || reader.Rest().front() != CheckSum(payload)))
        return false;

    // The sender's flags decide, not our own switches.
    QByteArray text = payload.toByteArray();
    if (flags & 2)
        text = Decrypt(text);
    if (flags & 1)
        text = Decompress(text);
    const qsizetype split = text.indexOf(format.Delimiter);
    msg.Trigger = split < 0 ? text : text.first(split);
    msg.Body = split < 0 ? QByteArray() : text.sliced(split + 1);
    // For the join message the socket's address and port replace those carried in the frame.
    if (msg.Trigger == "_UCI") {
        msg.PeerAddress = source.Address;
        msg.PeerPort = source.Port;
    }
    return true;
}

} // namespace

QByteArray AddDLE(QByteArrayView bytes)
{
    QByteArray out;
    // Reserves about one extra byte for every eight, as an estimate of the escapes.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
        if (NeedsDLE(c))
            out += wire::DLE;
        out += c;
    }
    return out;
}

qsizetype GetRealPos(QByteArrayView bytes, qsizetype from)
{
    // Returns the first ETX at or after from that is not data, or -1.
    for (qsizetype p = bytes.indexOf(wire::ETX, from); p >= 0;
         p = bytes.indexOf(wire::ETX, p + 1)) {
        if (!IsMarkedAsData(bytes, p))
            return p;
    }
    return -1;
}

char CheckSum(QByteArrayView bytes)
{
    // Starts at 0xFF and XORs every byte: empty input gives 0xFF, and 0x01 0x02 give 0xFC.
    quint8 sum = 0xFF;
    for (const char c : bytes)
        sum ^= static_cast<quint8>(c);
    return static_cast<char>(sum);
}

QByteArray BuildFrame(const FrameFormat& format, const TQMXControlChars& controlChars,
                      const TQMXMessageStruc& msg, int clientNumber)
{
    // The compact layout has no sending form of its own; its decoding is the tagged one, so
    // sending it tagged keeps every peer able to read what we send.
    if (format.Layout == TQMXProtocolstructure::psMarvo)
        return BuildMarvoFrame(format, msg, clientNumber);
    return BuildKdzFrame(format, controlChars, msg);
}

bool DecodeFrame(const FrameFormat& format, const FrameSource& source, QByteArrayView frame,
                 TQMXMessageStruc& msg, int* clientNumber, const FrameErrorSink& reportError)
{
    *clientNumber = -1;
    if (format.Layout == TQMXProtocolstructure::psMarvo)
        return DecodeMarvoFrame(format, source, frame, msg, clientNumber, reportError);
    return DecodeKdzFrame(format, source, frame, msg);
}

} // namespace farbidder::messaging
