/*
 * Checks the wire codec: BuildFrame and DecodeFrame in the plain psMarvo layout and in the tagged
 * layouts, GetRealPos, CheckSum, the byte cipher and zlib compression. Decode wraps DecodeFrame,
 * collects every error text into a list and records the client number it reads. The FrameSource it
 * passes supplies the control characters, whether a client number is expected, and a fixed peer
 * address and port that decoding copies into the message. kMarvo and kTagged leave both packing
 * switches off, so those tests see unpacked bodies.
 */
#include "messaging/bytecipher.h"
#include "messaging/compression.h"
#include "messaging/frames.h"

#include <QByteArrayList>
#include <gtest/gtest.h>

using namespace farbidder::messaging;

namespace {

TQMXMessageStruc Message(const char* trigger, QByteArray body, int serial = 0, int msgSerial = 0)
{
    TQMXMessageStruc m;
    m.Trigger = trigger;
    m.Body = std::move(body);
    m.SerialNumber = serial;
    m.MessageSerial = msgSerial;
    return m;
}

QByteArray Bytes(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes)
        out += static_cast<char>(b);
    return out;
}

// ok holds DecodeFrame's result; clientNumber stays -1 when no client number is read.
struct Decoded {
    bool ok = false;
    TQMXMessageStruc msg;
    int clientNumber = -1;
    QByteArrayList errors;
};

Decoded Decode(const FrameFormat& format, QByteArrayView frame, bool clientNumber = false,
               TQMXControlChars cc = {})
{
    Decoded d;
    const FrameSource source{cc, clientNumber, "192.0.2.1", 4000};
    d.ok = DecodeFrame(format, source, frame, d.msg, &d.clientNumber,
                       [&d](const QByteArray& text) { d.errors.append(text); });
    return d;
}

const FrameFormat kMarvo{TQMXProtocolstructure::psMarvo, ';', false, false};
const FrameFormat kTagged{TQMXProtocolstructure::psKDZNormal, ';', false, false};

} // namespace

TEST(PlainFrames, LoginOnUdpUnicastMatchesTheWireExample)
{
    const QByteArray frame =
        BuildFrame(kMarvo, {}, Message("Li", "7;192.0.2.7;F;", 12, 0), /*clientNumber*/ 3);
    const QByteArray rest = "3;12;0;7;192.0.2.7;F;";
    const QByteArray expected = "\x01Li\x02" + rest + '\x03' + CheckSum(rest + '\x03');
    EXPECT_EQ(frame, expected);

    const Decoded d = Decode(kMarvo, frame, /*clientNumber*/ true);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.msg.Trigger, "Li");
    EXPECT_EQ(d.msg.Body, "7;192.0.2.7;F;");
    EXPECT_EQ(d.clientNumber, 3);
    EXPECT_EQ(d.msg.SerialNumber, 12);
    EXPECT_EQ(d.msg.PeerAddress, "192.0.2.1");
    EXPECT_EQ(d.msg.PeerPort, 4000);
}

TEST(PlainFrames, InternalMessagesCarryNoHeaderNumbers)
{
    // A trigger starting with '_' carries no header numbers. Even though a client number is
    // expected, none is read, and -1 comes back. left(size-1) drops the checksum byte.
    const QByteArray frame = BuildFrame(kMarvo, {}, Message("_UCI", "BUYER7", 5, 5), 3);
    EXPECT_EQ(frame.left(frame.size() - 1), QByteArray("\x01_UCI\x02"
                                                       "BUYER7\x03"));
    const Decoded d = Decode(kMarvo, frame, true);
    EXPECT_EQ(d.msg.Trigger, "_UCI");
    EXPECT_EQ(d.msg.Body, "BUYER7");
    EXPECT_EQ(d.clientNumber, -1);
}

TEST(PlainFrames, ControlBytesAndEscapedDelimiterSurvive)
{
    // A value holding SOH, STX, ETX, DLE and the escaped delimiter.
    const QByteArray body = Bytes({'a', 1, 2, 3, 0x10, 'b', 0x10, 0xC9, ';', 'z', ';'});
    // The body must come back byte for byte, and both serials must survive.
    const QByteArray frame = BuildFrame(kMarvo, {}, Message("Xx", body, 1, 2), -1);
    // The escaped delimiter travels as DLE DLE 0xC9.
    EXPECT_TRUE(frame.contains(Bytes({0x10, 0x10, 0xC9})));
    const Decoded d = Decode(kMarvo, frame);
    EXPECT_EQ(d.msg.Body, body);
    EXPECT_EQ(d.msg.SerialNumber, 1);
    EXPECT_EQ(d.msg.MessageSerial, 2);
}

TEST(PlainFrames, CheckSumEqualToEtxEndsTheFrameWithTwoEtx)
{
    QByteArray frame;
    // Tries one-byte bodies until the checksum byte happens to equal ETX. GetRealPos must then
    // take the first of the two ETX bytes, and the body must come back as that byte plus the
    // delimiter.
    for (int c = 0x20; c <= 0xFF && !frame.endsWith("\x03\x03"); ++c)
        frame =
            BuildFrame(kMarvo, {}, Message("Pr", QByteArray(1, static_cast<char>(c)) + ';'), -1);
    ASSERT_TRUE(frame.endsWith("\x03\x03"));
    EXPECT_EQ(GetRealPos(frame), frame.size() - 2);
    const Decoded d = Decode(kMarvo, frame);
    EXPECT_EQ(d.msg.Body.size(), 2);
    EXPECT_FALSE(d.msg.Body.contains('\x03'));
}

TEST(PlainFrames, RealEtxSkipsEscapedOnes)
{
    struct Case {
        QByteArray bytes;
        qsizetype pos;
    };
    // GetRealPos returns the index of the first ETX not escaped by DLE, or -1. A DLE escapes only
    // the next byte: in DLE DLE DLE ETX ETX, index 0 escapes 1 and index 2 escapes 3, so the real
    // ETX is at 4.
    for (const Case& c :
         {Case{"ab", -1}, Case{Bytes({'a', 3, 'x'}), 1},
          Case{Bytes({'a', 0x10, 3, 'b', 3, 'c'}), 4}, Case{Bytes({'a', 0x10, 3}), -1},
          Case{Bytes({3}), 0}, Case{Bytes({'a', 0x10, 0x10, 3, 'c'}), 3},
          Case{Bytes({0x10, 0x10, 0x10, 3, 3}), 4}}) {
        EXPECT_EQ(GetRealPos(c.bytes), c.pos) << c.bytes.toHex().constData();
    }
}

TEST(PlainFrames, LeftOversOfABrokenFrameInFrontDoNotTakeTheFrameOver)
{
    const QByteArray good = BuildFrame(kMarvo, {}, Message("Li", "7;F;", 12), -1);
    // The junk is a started frame cut off, an STX before an SOH, or an escaped STX. In each case
    // the decoder must still return the good frame that follows.
    for (const QByteArray& junk : {QByteArray("\x01Xy\x02junk"), QByteArray("\x02\x01Xy\x02"),
                                   QByteArray("Xy\x02j\x10\x02unk")}) {
        const Decoded d = Decode(kMarvo, junk + good);
        EXPECT_EQ(d.msg.Trigger, "Li") << junk.toHex().constData();
        EXPECT_EQ(d.msg.Body, "7;F;") << junk.toHex().constData();
        EXPECT_EQ(d.msg.SerialNumber, 12) << junk.toHex().constData();
    }
}

TEST(PlainFrames, BadHeaderNumbersAreReportedAndShiftTheBody)
{
    const QByteArray frame = "\x01Li\x02x;12;0;7;F;\x03Z";
    // The client number "x" fails to parse; its error text keeps the procedure's spelling as the
    // decoder writes it.
    const Decoded d = Decode(kMarvo, frame, /*clientNumber*/ true);
    // The unparsed client number stays where the serials are read, so they fail as well.
    ASSERT_EQ(d.errors.size(), 2);
    EXPECT_EQ(d.errors[0], "ERROR : 'x' is not a valid integer value Module : "
                           "GetClientConenctionId");
    EXPECT_TRUE(d.errors[1].endsWith("TPLWMessageManager.CheckSerialNumbers"));
    // Once the header fails, the body holds the whole text after STX, header numbers included.
    EXPECT_EQ(d.msg.Body, "x;12;0;7;F;");
}

TEST(PlainFrames, BadSerialNumberIsReportedWithItsProcedure)
{
    // No client number is expected here: "12" is the serial and "zz" the message serial. Because
    // one fails, SerialNumber stays 0 and the body keeps both.
    const Decoded d = Decode(kMarvo, "\x01Li\x02"
                                     "12;zz;7;F;\x03Z");
    ASSERT_EQ(d.errors.size(), 1);
    EXPECT_TRUE(d.errors[0].endsWith("TPLWMessageManager.CheckSerialNumbers"));
    EXPECT_EQ(d.msg.Body, "12;zz;7;F;");
    EXPECT_EQ(d.msg.SerialNumber, 0);
}

TEST(PlainFrames, MissingCheckSumByteKeepsTheEtxAsAnIgnoredToken)
{
    // Without a checksum byte the final ETX is kept in the body after the last delimiter.
    const Decoded d = Decode(kMarvo, "\x01Li\x02"
                                     "1;0;7;F;\x03");
    EXPECT_EQ(d.msg.Body, "7;F;\x03");
}

TEST(PlainFrames, PackedTextsRoundTrip)
{
    // Both packing combinations must round-trip, including the empty value between ";;".
    for (const FrameFormat format :
         {FrameFormat{TQMXProtocolstructure::psMarvo, ';', true, false},
          FrameFormat{TQMXProtocolstructure::psMarvo, ';', true, true}}) {
        const QByteArray frame = BuildFrame(format, {}, Message("KS", "1;2000;;x;", 9, 0), -1);
        const Decoded d = Decode(format, frame);
        EXPECT_EQ(d.msg.Trigger, "KS");
        EXPECT_EQ(d.msg.Body, "1;2000;;x;");
        EXPECT_EQ(d.msg.SerialNumber, 9);
    }
}

TEST(PlainFrames, ScrambledTextWithoutDelimiterGainsOneTrailingByte)
{
    // The plain layout always puts a delimiter between head and rest; a scrambled text that has
    // no delimiter byte therefore comes back one byte longer. The extra byte stands after the
    // body's last delimiter, so every part still reads its own value.
    const FrameFormat format{TQMXProtocolstructure::psMarvo, ';', false, true};
    const QByteArray frame = BuildFrame(format, {}, Message("KS", "1;2000;;x;", 9, 0), -1);
    const Decoded d = Decode(format, frame);
    EXPECT_EQ(d.msg.Trigger, "KS");
    EXPECT_TRUE(d.msg.Body.startsWith("1;2000;;x;"));
    EXPECT_LE(d.msg.Body.size(), 11);
}

TEST(TaggedFrames, EveryHeaderFieldRoundTrips)
{
    TQMXMessageStruc m = Message("ODS", "1;2;3;", 77, 4);
    m.Flags = 0;
    m.RemoteConnectionId = 5;
    m.PeerAddress = "10.0.0.9";
    m.PeerPort = 8001;
    m.SenderNetworkId = "GENGINE1";
    m.DestinationNetworkId = "ALL";
    m.Priority = 1;
    const QByteArray frame = BuildFrame(kTagged, {}, m, -1);
    // With Flags 0 the tagged frame opens with these five bytes.
    EXPECT_TRUE(frame.startsWith(Bytes({0x10, 0x01, 0x10, 0xBD, '0'})));

    const Decoded d = Decode(kTagged, frame);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.msg.Trigger, "ODS");
    EXPECT_EQ(d.msg.Body, "1;2;3;");
    EXPECT_EQ(d.msg.RemoteConnectionId, 5);
    EXPECT_EQ(d.msg.PeerAddress, "10.0.0.9");
    EXPECT_EQ(d.msg.PeerPort, 8001);
    EXPECT_EQ(d.msg.SenderNetworkId, "GENGINE1");
    EXPECT_EQ(d.msg.DestinationNetworkId, "ALL");
    EXPECT_EQ(d.msg.SerialNumber, 77);
    EXPECT_EQ(d.msg.Priority, 1);
    EXPECT_EQ(d.msg.MessageSerial, 4);
}

TEST(TaggedFrames, WrongCheckSumDropsTheFrameSilently)
{
    QByteArray frame = BuildFrame(kTagged, {}, Message("ODS", "1;2;3;"), -1);
    // Changing one trigger byte breaks the checksum. Decode then returns false rather than
    // throwing, and with UseCheckSum off the same frame decodes.
    frame[frame.indexOf("ODS")] = 'X';
    EXPECT_FALSE(Decode(kTagged, frame).ok);
    TQMXControlChars noCheck;
    noCheck.UseCheckSum = false;
    EXPECT_TRUE(Decode(kTagged, frame, false, noCheck).ok);
}

TEST(TaggedFrames, FlagsOfTheFrameDecideTheUnpacking)
{
    TQMXMessageStruc m = Message("KS", "abc;");
    // Flags 3 in the frame mark how its body was packed.
    m.Flags = 3;
    const FrameFormat packing{TQMXProtocolstructure::psKDZNormal, ';', true, true};
    const QByteArray frame = BuildFrame(packing, {}, m, -1);
    // The receiver's own switches are off; the flags in the frame still unpack it.
    TQMXControlChars cc;
    cc.UseCheckSum = false; // the packed payload may itself hold tag bytes
    const Decoded d = Decode(kTagged, frame, false, cc);
    EXPECT_EQ(d.msg.Trigger, "KS");
    EXPECT_EQ(d.msg.Body, "abc;");
}

TEST(TaggedFrames, WithoutOptionalMarkersAndAsCompactLayout)
{
    TQMXControlChars bare;
    // Without start, text and end markers the frame lacks its leading DLE SOH, yet the compact
    // decoder still reads the trigger and serial.
    bare.UseStartofHeader = bare.UseStartOfText = bare.UseEndOfText = false;
    const QByteArray frame = BuildFrame(kTagged, bare, Message("ab", "1;", 3, 0), -1);
    EXPECT_FALSE(frame.startsWith(Bytes({0x10, 0x01})));
    const FrameFormat compact{TQMXProtocolstructure::psKDZCompact, ';', false, false};
    const Decoded d = Decode(compact, frame, false, bare);
    EXPECT_EQ(d.msg.Trigger, "ab");
    EXPECT_EQ(d.msg.SerialNumber, 3);
    // The compact layout is sent in the tagged form, which every peer decodes.
    EXPECT_EQ(BuildFrame(compact, bare, Message("ab", "1;", 3, 0), -1), frame);
}

TEST(TaggedFrames, MalformedHeaderRaises)
{
    QByteArray frame = BuildFrame(kTagged, {}, Message("ab", "1;", 3, 0), -1);
    // Replacing the byte after the first 0xC1 makes the header unreadable. Unlike a checksum
    // mismatch, this throws.
    frame.replace(frame.indexOf('\xC1') + 1, 1, "q");
    EXPECT_THROW(Decode(kTagged, frame), EQMXProtocolException);
    // A hand-made header that cannot be parsed throws as well.
    EXPECT_THROW(Decode(kTagged, Bytes({0x10, 0xBD, '1', 0x10, 0xC6, 0})), EQMXProtocolException);
}

TEST(ManagerCipher, StreamCipherRoundTripsAndFeedsBackCiphertext)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // The cipher keeps the length, and Decrypt undoes Encrypt over all 256 byte values.
    const QByteArray cipher = Encrypt(all);
    EXPECT_EQ(cipher.size(), all.size());
    EXPECT_EQ(static_cast<quint8>(cipher[0]), 48213 >> 8); // first byte: 0 XOR high key byte
    EXPECT_EQ(Decrypt(cipher), all);
    // Feedback: changing one plain byte changes every later cipher byte's key.
    QByteArray changed = all;
    changed[10] = 'x';
    EXPECT_NE(Encrypt(changed).mid(11), cipher.mid(11));
}

TEST(ManagerCompression, RoundTripAndJunkIsRefused)
{
    // Fifty copies of "ODS;" make 200 bytes that must come back unchanged.
    const QByteArray text = QByteArray("ODS;").repeated(50);
    EXPECT_EQ(Decompress(Compress(text)), text);
    EXPECT_EQ(static_cast<quint8>(Compress(text)[0]), 0x78); // a zlib stream header
    // Input that is not a zlib stream, and a stream cut to 10 bytes, both throw
    // EQMXProtocolException.
    EXPECT_THROW(Decompress("not zlib"), EQMXProtocolException);
    EXPECT_THROW(Decompress(Compress(text).left(10)), EQMXProtocolException);
}
