/*
 * Encodes and decodes the data-server's framed messages. A frame is a big-endian 32-bit body
 * length, then a body of a kind byte, a 32-bit request id and that kind's payload. Writer appends
 * the fields and throws EAstaError on anything outside the wire limits; Reader walks a received
 * body, keeps its first failure and returns zero values after it, so each read function reads
 * straight through and DecodeBody checks once, also refusing unknown kinds and trailing bytes.
 * BodyLength checks a received length prefix before the body is read.
 */
#include "serverdata/codec.h"

#include "serverdata/servererror.h"

#include <QtEndian>
#include <bit>
#include <cstring>

namespace farbidder::serverdata {

using namespace Qt::Literals::StringLiterals;

namespace {

namespace kind {
// Each kind byte follows the length prefix; ReadPayload maps these values back to payload types
// and any other byte makes DecodeBody fail.
constexpr quint8 Hello = 0x01;
constexpr quint8 Welcome = 0x02;
constexpr quint8 Coded = 0x10;
constexpr quint8 CodedReply = 0x11;
constexpr quint8 Open = 0x20;
constexpr quint8 Result = 0x21;
constexpr quint8 Error = 0x7F;
} // namespace kind

// The magic without the terminating null that sizeof counts in the character array.
constexpr QByteArrayView kMagicView(wire::kMagic, sizeof wire::kMagic - 1);

// Null is not a declared field type: the range check admits every enumerator from String to Float.
bool IsDataType(quint8 type)
{
    return type >= static_cast<quint8>(TFieldType::String) &&
           type <= static_cast<quint8>(TFieldType::Float);
}

QString Latin(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes);
}

class Writer {
public:
    // Each number goes out big-endian in its full width, e.g. Put(quint16{3}) appends the bytes 00
    // 03.
    template <typename T> void Put(T value)
    {
        const T big = qToBigEndian(value);
        bytes.append(reinterpret_cast<const char*>(&big), sizeof big);
    }
    // A 32-bit byte count then the bytes themselves, with no terminator; an empty text is four
    // zero bytes.
    void Text(QByteArrayView text)
    {
        Put(static_cast<quint32>(text.size()));
        bytes.append(text);
    }
    // Reader::Name refuses the same lengths, so a name that encodes also decodes.
    void Name(QByteArrayView name)
    {
        if (name.isEmpty() || name.size() > wire::kMaxNameLength)
            throw EAstaError(u"name '%1' is not 1 to %2 bytes long"_s.arg(Latin(name))
                                 .arg(wire::kMaxNameLength));
        Text(name);
    }
    // A type byte, then the value in the layout Reader::Value reads back; Null carries nothing
    // after its type byte.
    void Value(const TFieldValue& value)
    {
        Put(static_cast<quint8>(value.Type()));
        switch (value.Type()) {
        case TFieldType::Null:
            break;
        case TFieldType::String:
            Text(value.RawString());
            break;
        case TFieldType::Integer:
            Put(value.RawInteger());
            break;
        case TFieldType::Boolean:
            Put(static_cast<quint8>(value.RawBoolean() ? 1 : 0));
            break;
        case TFieldType::Float:
            // A double travels as its 64-bit pattern, so it comes back bit for bit.
            Put(std::bit_cast<quint64>(value.RawFloat()));
            break;
        }
    }

    void Write(const THello& hello)
    {
        // Only the hello starts with the magic; ReadHello fails without it.
        bytes.append(kMagicView);
        Put(hello.Version);
    }
    void Write(const TWelcome& welcome)
    {
        Put(welcome.Version);
        Text(welcome.ServerName);
    }
    template <typename Coded>
    requires std::is_same_v<Coded, TCodedMessage> || std::is_same_v<Coded, TCodedReply>
    void Write(const Coded& coded)
    {
        Put(coded.Number);
        Text(coded.Text);
    }
    void Write(const TOpenDataset& open)
    {
        Name(open.Name);
        // Checked before the count is written as 16 bits, so an oversized list throws instead of
        // being sent with a wrong count.
        if (open.Params.size() > wire::kMaxParams)
            throw EAstaError(u"%1 parameters exceed the limit of %2"_s.arg(open.Params.size())
                                 .arg(wire::kMaxParams));
        Put(static_cast<quint16>(open.Params.size()));
        for (const TParam& param : open.Params) {
            Name(param.Name);
            Value(param.Value);
        }
    }
    void Write(const TDatasetResult& result)
    {
        if (result.Fields.size() > wire::kMaxFields)
            throw EAstaError(u"%1 fields exceed the limit of %2"_s.arg(result.Fields.size())
                                 .arg(wire::kMaxFields));
        Put(static_cast<quint16>(result.Fields.size()));
        for (const TFieldDef& field : result.Fields) {
            Name(field.Name);
            Put(static_cast<quint8>(field.Type));
        }
        Put(static_cast<quint32>(result.Rows.size()));
        for (const TRow& row : result.Rows) {
            // One value per field in every row, and each non-null value of its field's declared
            // type; Null fits any field. ReadResult checks the same rules on receipt.
            if (row.size() != result.Fields.size())
                throw EAstaError(u"a row of %1 values for %2 fields"_s.arg(row.size())
                                     .arg(result.Fields.size()));
            for (qsizetype i = 0; i < row.size(); ++i) {
                if (!row[i].IsNull() && row[i].Type() != result.Fields[i].Type)
                    throw EAstaError(u"field %1 holds a %2 value, declared %3"_s.arg(
                        Latin(result.Fields[i].Name), FieldTypeName(row[i].Type()),
                        FieldTypeName(result.Fields[i].Type)));
                Value(row[i]);
            }
        }
    }
    void Write(const TErrorReply& error)
    {
        Put(error.Code);
        Text(error.Text);
    }

    QByteArray bytes;
};

quint8 KindOf(const TPayload& payload)
{
    return std::visit(
        [](const auto& p) -> quint8 {
            using P = std::decay_t<decltype(p)>;
            // The final else serves TErrorReply.
            if constexpr (std::is_same_v<P, THello>)
                return kind::Hello;
            else if constexpr (std::is_same_v<P, TWelcome>)
                return kind::Welcome;
            else if constexpr (std::is_same_v<P, TCodedMessage>)
                return kind::Coded;
            else if constexpr (std::is_same_v<P, TCodedReply>)
                return kind::CodedReply;
            else if constexpr (std::is_same_v<P, TOpenDataset>)
                return kind::Open;
            else if constexpr (std::is_same_v<P, TDatasetResult>)
                return kind::Result;
            else
                return kind::Error;
        },
        payload);
}

// Reads big-endian items from an untrusted body. The first failure is kept; every later read
// fails too, so a decoder reads on and checks once.
class Reader {
public:
    explicit Reader(QByteArrayView data) : data_(data) {}

    bool Ok() const { return error_.isEmpty(); }
    const QString& Error() const { return error_; }
    qsizetype Left() const { return data_.size() - pos_; }
    // Later failures are dropped, so Error() names the first place reading went wrong.
    void Fail(const QString& error)
    {
        if (Ok())
            error_ = error;
    }

    // After a failure or at the end of the data, returns a value-initialised T and leaves the
    // position where it was.
    template <typename T> T Get(const char* what)
    {
        if (!Need(sizeof(T), what))
            return T{};
        const T value = qFromBigEndian<T>(data_.data() + pos_);
        pos_ += sizeof(T);
        return value;
    }
    QByteArray Bytes(qsizetype count, const char* what)
    {
        if (!Need(count, what))
            return {};
        const QByteArray bytes = data_.sliced(pos_, count).toByteArray();
        pos_ += count;
        return bytes;
    }
    // Need compares the declared length with the bytes left before anything is copied, so a length
    // of 1,000,000 with 10 bytes left fails as truncated without allocating.
    QByteArray Text(const char* what)
    {
        const auto size = Get<quint32>(what);
        return Bytes(static_cast<qsizetype>(size), what);
    }
    QByteArray Name(const char* what)
    {
        const QByteArray name = Text(what);
        if (Ok() && (name.isEmpty() || name.size() > wire::kMaxNameLength))
            Fail(u"%1 of %2 bytes is not 1 to %3 bytes long"_s.arg(QLatin1String(what))
                     .arg(name.size())
                     .arg(wire::kMaxNameLength));
        return name;
    }
    // A type byte outside the enumeration falls out of the switch and fails; a value that cannot
    // be read in full fails through Need and yields a default value.
    TFieldValue Value(const char* what)
    {
        const auto type = Get<quint8>(what);
        switch (static_cast<TFieldType>(type)) {
        case TFieldType::Null:
            return {};
        case TFieldType::String:
            return TFieldValue::FromString(Text(what));
        case TFieldType::Integer:
            return TFieldValue::FromInteger(Get<qint64>(what));
        case TFieldType::Boolean: {
            const auto byte = Get<quint8>(what);
            if (byte > 1)
                Fail(u"boolean byte %1 is neither 0 nor 1"_s.arg(byte));
            return TFieldValue::FromBoolean(byte == 1);
        }
        case TFieldType::Float:
            return TFieldValue::FromFloat(std::bit_cast<double>(Get<quint64>(what)));
        }
        Fail(u"unknown value type %1 in %2"_s.arg(type).arg(QLatin1String(what)));
        return {};
    }

private:
    bool Need(qsizetype count, const char* what)
    {
        if (!Ok())
            return false;
        // Compares with what is left instead of adding count to pos_, so a very large count cannot
        // overflow the check.
        if (count > Left()) {
            Fail(u"truncated %1: %2 bytes needed at offset %3, %4 left"_s.arg(QLatin1String(what))
                     .arg(count)
                     .arg(pos_)
                     .arg(Left()));
            return false;
        }
        return true;
    }

    QByteArrayView data_;
    qsizetype pos_ = 0;
    QString error_;
};

THello ReadHello(Reader& in)
{
    // A truncated hello also gives empty bytes that differ from the magic, but Fail keeps the
    // earlier truncation message.
    if (in.Bytes(kMagicView.size(), "hello") != kMagicView)
        in.Fail(u"hello without the data-server magic"_s);
    return {in.Get<quint16>("hello version")};
}

TWelcome ReadWelcome(Reader& in)
{
    TWelcome welcome;
    welcome.Version = in.Get<quint16>("welcome version");
    welcome.ServerName = in.Text("server name");
    return welcome;
}

template <typename Coded> Coded ReadCoded(Reader& in)
{
    Coded coded;
    coded.Number = in.Get<qint32>("coded message number");
    coded.Text = in.Text("coded message text");
    return coded;
}

TOpenDataset ReadOpen(Reader& in)
{
    TOpenDataset open;
    open.Name = in.Name("dataset name");
    const auto count = in.Get<quint16>("parameter count");
    if (count > wire::kMaxParams)
        in.Fail(u"%1 parameters exceed the limit of %2"_s.arg(count).arg(wire::kMaxParams));
    // The loop stops at the first failure, so a count over the limit, or one larger than the data
    // holds, reads no further.
    for (int i = 0; i < count && in.Ok(); ++i) {
        TParam param;
        param.Name = in.Name("parameter name");
        param.Value = in.Value("parameter value");
        open.Params.append(std::move(param));
    }
    return open;
}

TDatasetResult ReadResult(Reader& in)
{
    TDatasetResult result;
    const auto fieldCount = in.Get<quint16>("field count");
    if (fieldCount > wire::kMaxFields)
        in.Fail(u"%1 fields exceed the limit of %2"_s.arg(fieldCount).arg(wire::kMaxFields));
    for (int i = 0; i < fieldCount && in.Ok(); ++i) {
        TFieldDef field;
        field.Name = in.Name("field name");
        const auto type = in.Get<quint8>("field type");
        // A name that already failed keeps its own message instead of a type complaint.
        if (in.Ok() && !IsDataType(type))
            in.Fail(u"field type %1 of %2 is not a data type"_s.arg(type).arg(Latin(field.Name)));
        field.Type = static_cast<TFieldType>(type);
        result.Fields.append(std::move(field));
    }
    // E.g. 1,000,000 rows of 3 fields need at least 3,000,000 bytes; with 500 bytes left the count
    // is refused before any row is read.
    const auto rowCount = in.Get<quint32>("row count");
    // Every value takes at least its type byte: a count that cannot fit is refused before
    // anything is reserved for it.
    if (in.Ok() && rowCount > 0 && (fieldCount == 0 || qint64(rowCount) * fieldCount > in.Left()))
        in.Fail(u"%1 rows of %2 fields cannot fit in the %3 bytes left"_s.arg(rowCount)
                    .arg(fieldCount)
                    .arg(in.Left()));
    // A nonzero row count with no fields was refused above, so this loop cannot append empty rows
    // without consuming input.
    for (quint32 r = 0; r < rowCount && in.Ok(); ++r) {
        TRow row;
        row.reserve(fieldCount);
        for (const TFieldDef& field : result.Fields) {
            TFieldValue value = in.Value("field value");
            // Null is accepted in any field; another value must match the field's declared type.
            if (in.Ok() && !value.IsNull() && value.Type() != field.Type)
                in.Fail(u"row %1, field %2 holds a %3 value, declared %4"_s.arg(r + 1).arg(
                    Latin(field.Name), FieldTypeName(value.Type()), FieldTypeName(field.Type)));
            row.append(std::move(value));
        }
        result.Rows.append(std::move(row));
    }
    return result;
}

TErrorReply ReadError(Reader& in)
{
    TErrorReply error;
    error.Code = in.Get<quint16>("error code");
    error.Text = in.Text("error text");
    return error;
}

// Returns nullopt only for an unknown kind; a malformed body still returns a payload and leaves
// the failure in the Reader for the caller to check.
std::optional<TPayload> ReadPayload(quint8 kindByte, Reader& in)
{
    switch (kindByte) {
    case kind::Hello:
        return ReadHello(in);
    case kind::Welcome:
        return ReadWelcome(in);
    case kind::Coded:
        return ReadCoded<TCodedMessage>(in);
    case kind::CodedReply:
        return ReadCoded<TCodedReply>(in);
    case kind::Open:
        return ReadOpen(in);
    case kind::Result:
        return ReadResult(in);
    case kind::Error:
        return ReadError(in);
    default:
        return std::nullopt;
    }
}

} // namespace

QByteArray EncodeFrame(const TMessage& message)
{
    Writer out;
    out.Put(quint32{0}); // the length, filled in below
    out.Put(KindOf(message.Payload));
    out.Put(message.RequestId);
    std::visit([&](const auto& payload) { out.Write(payload); }, message.Payload);
    // The body counts the kind byte, request id and payload, not the length prefix.
    const qsizetype body = out.bytes.size() - wire::kLengthPrefix;
    if (body > wire::kMaxFrameBody)
        throw EAstaError(
            u"a message of %1 bytes exceeds the frame limit of %2 bytes"_s.arg(body).arg(
                wire::kMaxFrameBody));
    // Overwrites the zero placeholder at the start of the buffer with the body length.
    qToBigEndian(static_cast<quint32>(body), out.bytes.data());
    return out.bytes;
}

// Reads the first four bytes of prefix as a big-endian length, so the caller passes at least the
// whole prefix. Zero is refused because every body holds at least a kind byte and a request id.
std::optional<qsizetype> BodyLength(QByteArrayView prefix, QString& error)
{
    const auto length = qFromBigEndian<quint32>(prefix.data());
    if (length == 0 || length > wire::kMaxFrameBody) {
        error = u"frame length %1 is outside 1 to %2 bytes"_s.arg(length).arg(wire::kMaxFrameBody);
        return std::nullopt;
    }
    return static_cast<qsizetype>(length);
}

TDecoded DecodeBody(QByteArrayView body)
{
    Reader in(body);
    // Kind and request id are read before the kind is checked, so a body shorter than five bytes
    // reports truncation rather than an unknown kind.
    const auto kindByte = in.Get<quint8>("message kind");
    const auto requestId = in.Get<quint32>("request id");
    if (!in.Ok())
        return {std::nullopt, in.Error()};
    std::optional<TPayload> payload = ReadPayload(kindByte, in);
    if (!payload)
        return {std::nullopt,
                u"unknown message kind 0x%1"_s.arg(kindByte, 2, 16, QLatin1Char('0'))};
    if (!in.Ok())
        return {std::nullopt, in.Error()};
    // The body must be used exactly; trailing bytes make the whole frame fail even when the
    // payload read cleanly.
    if (in.Left() > 0)
        return {std::nullopt, u"%1 bytes after the end of the message"_s.arg(in.Left())};
    return {TMessage{requestId, std::move(*payload)}, {}};
}

} // namespace farbidder::serverdata
