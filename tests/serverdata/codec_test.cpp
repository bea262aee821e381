/*
 * Checks the data-server codec and frame reader. EncodeFrame writes a length prefix and then a
 * body. BodyLength reads the prefix and checks it against the frame limit. DecodeBody turns a body
 * (kind byte, four-byte request id, payload) into either a TMessage or an error text. TFrameReader
 * cuts a byte stream into bodies and hands each one to a callback, which returns whether to keep
 * going. The tests round-trip every message kind, feed hand-built bad bodies, probe the length
 * limits, check that the encoder throws EAstaError on what a peer would refuse, and feed the same
 * stream in different chunk sizes.
 */
#include "serverdata/servererror.h"
#include "serverdata/codec.h"
#include "serverdata/framereader.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace farbidder::serverdata {
namespace {

using namespace Qt::Literals::StringLiterals;

// Drops the length prefix, so the result matches what DecodeBody and the frame reader's callback
// take.
QByteArray Body(const QByteArray& frame)
{
    return frame.sliced(wire::kLengthPrefix);
}

TDatasetResult SampleResult()
{
    TDatasetResult result;
    // One field of each of the four types, so one result exercises every value encoding.
    result.Fields = {{"BuyCode", TFieldType::String},
                     {"Count", TFieldType::Integer},
                     {"BuyAuthorized", TFieldType::Boolean},
                     {"BuyFreeCredit", TFieldType::Float}};
    // The first row has non-ASCII bytes and separators in its string, a negative integer and a
    // small fraction. The second row puts null values in the declared string and boolean columns
    // next to INT64_MAX and -1e300. Null cells and extreme numbers must both survive the round
    // trip.
    result.Rows = {{TFieldValue::FromString("\xE9t\xE9;#|"), TFieldValue::FromInteger(-42),
                    TFieldValue::FromBoolean(true), TFieldValue::FromFloat(0.01)},
                   {TFieldValue(), TFieldValue::FromInteger(INT64_MAX), TFieldValue(),
                    TFieldValue::FromFloat(-1e300)}};
    return result;
}

TEST(DataServerCodec, EveryMessageKindSurvivesARoundTrip)
{
    // Request ids 0, 7 and 0xFFFFFFFF cover the whole 32-bit id range. The open with no parameters
    // and the result with no rows cover empty lists.
    const TMessage messages[] = {
        {0, THello{}},
        {0, TWelcome{1, "hall"}},
        {7, TCodedMessage{1, "KEEPALIVE!"}},
        {7, TCodedReply{-5, ""}},
        {0xFFFFFFFF, TOpenDataset{"SpLoginFarbidder",
                                  {{"@Buycode", TFieldValue::FromString("1001")},
                                   {"n", TFieldValue()},
                                   {"b", TFieldValue::FromBoolean(false)}}}},
        {3, TOpenDataset{"acdGetLijstUrl", {}}},
        {9, SampleResult()},
        {9, TDatasetResult{{{"url", TFieldType::String}}, {}}},
        {2, TErrorReply{errorcode::UnknownDataset, "dataset x is not known"}},
    };
    for (const TMessage& message : messages) {
        const QByteArray frame = EncodeFrame(message);
        QString error;
        // BodyLength reads only the first kLengthPrefix bytes of the frame. Matching frame size
        // minus the prefix shows that the prefix counts the body alone.
        ASSERT_EQ(BodyLength(frame, error), frame.size() - wire::kLengthPrefix);
        const TDecoded decoded = DecodeBody(Body(frame));
        ASSERT_TRUE(decoded.Message) << decoded.Error.toStdString();
        // The variant index names which message kind failed to round-trip.
        EXPECT_EQ(*decoded.Message, message) << "kind index " << message.Payload.index();
    }
}

// Builds a body from pieces: a kind byte and request id, then raw payload bytes.
QByteArray Raw(quint8 kind, const QByteArray& payload)
{
    // One kind byte, then four zero bytes, so request id 0. The given payload bytes follow.
    QByteArray body(1, char(kind));
    body.append(4, '\0');
    return body + payload;
}

// Big-endian, the byte order the decoder reads counts and lengths in, as every case below relies
// on.
QByteArray U16(quint16 v)
{
    QByteArray b(2, '\0');
    qToBigEndian(v, b.data());
    return b;
}

QByteArray U32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// A string as the codec lays it out: a 32-bit byte count, then the bytes.
QByteArray Str(const QByteArray& s)
{
    return U32(quint32(s.size())) + s;
}

TEST(DataServerCodec, MalformedBodiesAreRefusedWithAClearError)
{
    // One field "f" with type byte 3. The cases below show that 3 is the boolean type, since a
    // value of type 3 is checked as a boolean byte and the field is reported as "declared
    // boolean".
    const QByteArray resultHead = U16(1) + Str("f") + char(3);
    // Each body is built to fail at exactly one check, and the expected text is only a substring
    // of the decoder's message. For example, "text longer than body" gives code 1 and a text
    // length of 1000, but only 3 bytes follow. "rows that cannot fit" claims 1000000 rows of one
    // field that the remaining bytes cannot hold.
    const struct {
        const char* name;
        QByteArray body;
        const char* error;
    } cases[] = {
        {"empty", {}, "truncated message kind"},
        {"no request id", QByteArray("\x01\x00\x00", 3), "truncated request id"},
        {"unknown kind", Raw(0x55, {}), "unknown message kind 0x55"},
        {"hello without magic", Raw(0x01, "XXXX" + U16(1)), "without the data-server magic"},
        {"hello cut short", Raw(0x01, "FBDS"), "truncated hello version"},
        {"text longer than body", Raw(0x10, U32(1) + U32(1000) + "abc"),
         "truncated coded message text: 1000 bytes needed"},
        {"huge text length", Raw(0x7F, U16(1) + U32(0xFFFFFFFF)), "truncated error text"},
        {"empty dataset name", Raw(0x20, Str("") + U16(0)), "dataset name of 0 bytes"},
        {"overlong name", Raw(0x20, Str(QByteArray(129, 'n')) + U16(0)), "is not 1 to 128"},
        {"too many parameters", Raw(0x20, Str("d") + U16(65)), "65 parameters exceed"},
        {"unknown value type", Raw(0x20, Str("d") + U16(1) + Str("p") + char(9)),
         "unknown value type 9"},
        {"boolean byte 2", Raw(0x20, Str("d") + U16(1) + Str("p") + char(3) + char(2)),
         "boolean byte 2 is neither 0 nor 1"},
        {"too many fields", Raw(0x21, U16(257)), "257 fields exceed"},
        {"field of type null", Raw(0x21, U16(1) + Str("f") + char(0)), "is not a data type"},
        {"rows that cannot fit", Raw(0x21, resultHead + U32(1000000)), "1000000 rows of 1 fields"},
        {"rows without fields", Raw(0x21, U16(0) + U32(5)), "5 rows of 0 fields"},
        {"value of the wrong type", Raw(0x21, resultHead + U32(1) + char(1) + Str("x")),
         "row 1, field f holds a string value, declared boolean"},
        {"trailing bytes", Raw(0x11, U32(1) + Str("k") + "zz"), "2 bytes after the end"},
    };
    // A case passes only if no message comes back and the error names the expected problem.
    for (const auto& c : cases) {
        const TDecoded decoded = DecodeBody(c.body);
        EXPECT_FALSE(decoded.Message) << c.name;
        EXPECT_TRUE(decoded.Error.contains(QLatin1String(c.error)))
            << c.name << ": " << decoded.Error.toStdString();
    }
}

// Lengths 1 and exactly kMaxFrameBody are accepted, while 0 and kMaxFrameBody + 1 are not, so the
// bound is inclusive at both ends.
TEST(DataServerCodec, LengthPrefixOutsideTheLimitIsRefused)
{
    const struct {
        quint32 length;
        bool ok;
    } cases[] = {{0, false},
                 {1, true},
                 {wire::kMaxFrameBody, true},
                 {wire::kMaxFrameBody + 1, false},
                 {0xFFFFFFFF, false}};
    for (const auto& c : cases) {
        QString error;
        // Only the four prefix bytes are given: BodyLength judges the length without any body.
        EXPECT_EQ(BodyLength(U32(c.length), error).has_value(), c.ok) << c.length;
        // The error text is filled exactly when the length is refused.
        EXPECT_EQ(error.isEmpty(), c.ok) << error.toStdString();
    }
}

TEST(DataServerCodec, EncoderRefusesWhatThePeerWouldRefuse)
{
    // The loop runs from 0 to kMaxParams inclusive, which makes kMaxParams + 1 parameters, one
    // over the limit.
    TOpenDataset manyParams{"d", {}};
    for (int i = 0; i <= wire::kMaxParams; ++i)
        manyParams.Params.append({"p", TFieldValue()});
    TDatasetResult shortRow = SampleResult();
    // The row now holds three values for four declared fields.
    shortRow.Rows[0].removeLast();
    TDatasetResult wrongType = SampleResult();
    // A string value in the column declared integer.
    wrongType.Rows[0][1] = TFieldValue::FromString("12");
    const TMessage cases[] = {
        {1, TOpenDataset{QByteArray(129, 'n'), {}}},
        {1, TOpenDataset{"", {}}},
        {1, manyParams},
        {1, shortRow},
        {1, wrongType},
        {1, TCodedMessage{1, QByteArray(wire::kMaxFrameBody, 'x')}},
    };
    for (const TMessage& message : cases)
        EXPECT_THROW(EncodeFrame(message), EAstaError) << message.Payload.index();
}

TEST(DataServerFrameReader, CutsFramesAcrossAnyChunking)
{
    const QByteArray a = EncodeFrame({1, TCodedMessage{1, "KEEPALIVE!"}});
    const QByteArray b = EncodeFrame({2, SampleResult()});
    const QByteArray stream = a + b + a;
    // Single bytes split the length prefix. Chunks of 3 never line up with the 4-byte prefix. The
    // whole stream delivers all three frames in one Feed.
    for (qsizetype chunk : {qsizetype(1), qsizetype(3), stream.size()}) {
        TFrameReader reader;
        QList<QByteArray> bodies;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            // Takes at most chunk bytes from at, so the last piece may be shorter.
            const QString error = reader.Feed(
                QByteArrayView(stream).sliced(at).first(std::min(chunk, stream.size() - at)),
                [&](QByteArrayView body) {
                    bodies.append(body.toByteArray());
                    return true;
                });
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        }
        EXPECT_EQ(bodies, (QList<QByteArray>{Body(a), Body(b), Body(a)})) << chunk;
        // Nothing is held over once the last frame is complete.
        EXPECT_EQ(reader.Pending(), 0);
    }
}

TEST(DataServerFrameReader, HugeLengthIsAnErrorBeforeItsBodyArrives)
{
    TFrameReader reader;
    int bodies = 0;
    const auto count = [&](QByteArrayView) { return ++bodies, true; };
    // Six bytes of a hello frame are the prefix plus two body bytes. They are held as pending, and
    // no body is delivered.
    EXPECT_TRUE(reader.Feed(EncodeFrame({1, THello{}}).first(6), count).isEmpty());
    EXPECT_EQ(reader.Pending(), 6);
    TFrameReader attacked;
    // The prefix alone is enough to refuse the frame; the two body bytes never matter.
    const QString error = attacked.Feed(U32(0xFFFFFFFF) + "ab", count);
    EXPECT_TRUE(error.contains(u"frame length 4294967295"_s)) << error.toStdString();
    // The stream stays broken: nothing after the bad prefix is taken as a frame.
    EXPECT_FALSE(attacked.Feed(EncodeFrame({1, THello{}}), count).isEmpty());
    // Neither reader ever called the callback: the hello stayed incomplete, and the broken reader
    // delivered nothing.
    EXPECT_EQ(bodies, 0);
}

TEST(DataServerFrameReader, StopsWhenItsOwnerStopsListening)
{
    const QByteArray two = EncodeFrame({1, THello{}}) + EncodeFrame({2, THello{}});
    TFrameReader reader;
    int bodies = 0;
    // The callback returns false after the first body, so the second complete frame in the same
    // Feed is not delivered.
    reader.Feed(two, [&](QByteArrayView) { return ++bodies, false; });
    EXPECT_EQ(bodies, 1);
}

} // namespace
} // namespace farbidder::serverdata
