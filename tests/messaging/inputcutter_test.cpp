/*
 * Tests the code that cuts received bytes into protocol frames: CutDatagram for one whole UDP
 * datagram, CutTcpLine for lines that arrived without their CR, CutSerial for reads that may end
 * anywhere, and LineAssembler, which splits a byte stream at CR. CutTcpLine and CutSerial share a
 * StreamInput whose bytes keep an unfinished tail from one call to the next. That tail must be
 * empty again once a frame completes. Each case builds frames with BuildFrame in the plain
 * (psMarvo) and tagged (psKDZNormal) layouts and compares them with what the cutter returns.
 */
#include "messaging/frames.h"
#include "messaging/inputcutter.h"

#include <QByteArrayList>
#include <gtest/gtest.h>

using namespace farbidder::messaging;

namespace {

QByteArray PlainFrame(const char* trigger, const char* body)
{
    TQMXMessageStruc m;
    m.Trigger = trigger;
    m.Body = body;
    // Plain layout with ';' as delimiter. TaggedFrame passes a default FrameFormat instead, and
    // the tests always pair its output with kTagged.
    return BuildFrame({TQMXProtocolstructure::psMarvo, ';', false, false}, {}, m, -1);
}

QByteArray TaggedFrame(const char* trigger, const char* body)
{
    TQMXMessageStruc m;
    m.Trigger = trigger;
    m.Body = body;
    return BuildFrame({}, {}, m, -1);
}

QByteArrayList Frames(const CutFrames& cut)
{
    QByteArrayList out;
    // Copies each view into its own QByteArray, so results compare by content with QByteArrayList
    // literals.
    for (QByteArrayView f : cut.frames)
        out.append(f.toByteArray());
    return out;
}

constexpr auto kPlain = TQMXProtocolstructure::psMarvo;
constexpr auto kTagged = TQMXProtocolstructure::psKDZNormal;

} // namespace

TEST(InputCutter, EveryFrameOfADatagramIsProcessedAndItsTailDropped)
{
    for (const auto layout : {kPlain, kTagged}) {
        const auto frame = layout == kPlain ? PlainFrame : TaggedFrame;
        const QByteArray a = frame("Aa", "1;"), b = frame("Bb", "2;");
        // Bytes after the last complete frame are dropped, so "tail" yields nothing.
        EXPECT_EQ(Frames(CutDatagram(a + b + "tail", layout)), (QByteArrayList{a, b}));
        // Noise ahead of a datagram's frame is the frame's own loss, never the next datagram's.
        EXPECT_EQ(Frames(CutDatagram("noise\x02\x03" + a, layout)).size(),
                  layout == kPlain ? 2 : 1);
        EXPECT_EQ(Frames(CutDatagram(b, layout)), QByteArrayList{b});
        // With no frame end anywhere, the datagram yields no frame at all.
        EXPECT_TRUE(CutDatagram("garbage without an end", layout).frames.isEmpty());
    }
    // A 70000-byte run with no frame in it gives an empty result rather than a frame.
    EXPECT_TRUE(CutDatagram(QByteArray(70000, '\x10'), kTagged).frames.isEmpty());
}

TEST(InputCutter, TcpFrameSplitOverTwoLinesArrivesWhole)
{
    // A CR inside the body splits the frame into two lines; the CR is put back.
    const QByteArray frame = PlainFrame("Gm", "line one\rline two;");
    const qsizetype cr = frame.indexOf('\r');
    StreamInput pending;
    // The first half has no frame end yet, so it stays in pending and returns nothing.
    EXPECT_TRUE(CutTcpLine(pending, QByteArrayView(frame).first(cr), kPlain).frames.isEmpty());
    const CutFrames cut = CutTcpLine(pending, QByteArrayView(frame).sliced(cr + 1), kPlain);
    EXPECT_EQ(Frames(cut), QByteArrayList{frame});
    // Once the frame is cut, nothing may linger for the next line.
    EXPECT_TRUE(pending.bytes.isEmpty());
}

TEST(InputCutter, EveryCompleteFrameOfATcpLineIsCutAtOnce)
{
    for (const auto layout : {kPlain, kTagged}) {
        const auto frame = layout == kPlain ? PlainFrame : TaggedFrame;
        const QByteArray a = frame("Aa", "1;"), b = frame("Bb", "2;"), c = frame("Cc", "3;");
        StreamInput pending;
        // On TCP, noise before the first frame stays attached to it, while b and c come out on
        // their own.
        EXPECT_EQ(Frames(CutTcpLine(pending, "noise" + a + b + c, layout)),
                  (QByteArrayList{"noise" + a, b, c}));
        EXPECT_TRUE(pending.bytes.isEmpty());
        // Only the unfinished tail waits, and the next line finishes it (with the CR that split
        // the two lines).
        EXPECT_EQ(Frames(CutTcpLine(pending, a + c.first(4), layout)), QByteArrayList{a});
        EXPECT_EQ(Frames(CutTcpLine(pending, c.sliced(4), layout)),
                  QByteArrayList{c.first(4) + '\r' + c.sliced(4)});
        EXPECT_TRUE(pending.bytes.isEmpty());
    }
}

// Frames cut from a stream fed in the given pieces, each piece a TCP line or a serial read.
QByteArrayList CutPieces(const QByteArrayList& pieces, TQMXProtocolstructure layout, bool tcp)
{
    // One StreamInput serves every piece, as it would for one socket.
    StreamInput pending;
    QByteArrayList frames;
    for (const QByteArray& piece : pieces)
        frames += Frames(tcp ? CutTcpLine(pending, piece, layout) : CutSerial(pending, piece));
    return frames;
}

TEST(InputCutter, StreamsWaitForTheWholeFrameWhereverTheInputIsSplit)
{
    // A tagged frame whose check-sum byte is CR: on TCP its line ends before that byte.
    QByteArray crSum;
    // Tries body bytes from 0x20 upward until the built frame's last byte is CR. The ASSERT below
    // stops the test if no byte gives one.
    for (int c = 0x20; !crSum.endsWith('\r') && c <= 0xFF; ++c)
        crSum = TaggedFrame("Cr", QByteArray(1, static_cast<char>(c)) + ';');
    ASSERT_TRUE(crSum.endsWith('\r'));
    const QByteArray tagged = TaggedFrame("Tg", "x;");
    // A line that ends with an escaped ETX: the CR after it is the frame's own.
    const QByteArray plain = PlainFrame("Pl", "a\x03\rb;");
    const qsizetype cr = plain.indexOf('\r');
    const struct {
        const char* what;
        QByteArrayList pieces;
        TQMXProtocolstructure layout;
        bool tcp;
        QByteArrayList frames;
    } cases[] = {
        {"TCP, check sum CR", {crSum.chopped(1), ""}, kTagged, true, {crSum}},
        {"serial, read ends after the tag",
         {tagged.chopped(1), tagged.right(1)},
         kTagged,
         false,
         {tagged}},
        {"serial, read ends inside the tag",
         {tagged.chopped(2), tagged.right(2)},
         kTagged,
         false,
         {tagged}},
        {"TCP, line ends with an escaped ETX",
         {plain.first(cr), plain.sliced(cr + 1)},
         kPlain,
         true,
         {plain}},
        {"TCP, bare line ends before a frame",
         {PlainFrame("Un", "1;").first(5), "", "", PlainFrame("Pl", "2;")},
         kPlain,
         true,
         {PlainFrame("Un", "1;").first(5) + "\r\r\r" + PlainFrame("Pl", "2;")}},
    };
    // c.what labels the failing case. In the last case, each line end (one after the partial
    // frame, two from the empty lines) is put back as CR, so all four pieces form a single frame.
    for (const auto& c : cases)
        EXPECT_EQ(CutPieces(c.pieces, c.layout, c.tcp), c.frames) << c.what;
}

TEST(InputCutter, TcpPendingInputIsBounded)
{
    StreamInput pending;
    // Five 100000-byte lines with no frame end. Pending input must stay capped at
    // kMaxPendingInput, and a frame sent afterwards still comes out whole.
    for (int i = 0; i < 5; ++i)
        CutTcpLine(pending, QByteArray(100000, 'x'), kPlain);
    EXPECT_LE(pending.bytes.size(), kMaxPendingInput);
    const QByteArray frame = PlainFrame("Aa", "1;");
    EXPECT_EQ(CutTcpLine(pending, frame, kPlain).frames.size(), 1);
}

TEST(LineAssembler, CutsAtCrAndDropsOverlongLines)
{
    // The limit is 16 bytes. Feed hands each line to collect without its CR, and "\r\r" yields an
    // empty line.
    LineAssembler lines(16);
    QByteArrayList seen;
    const auto collect = [&seen](const QByteArray& l) { seen.append(l); };
    EXPECT_TRUE(lines.Feed("ab", collect));
    EXPECT_TRUE(lines.Feed("c\rde\r\rf", collect));
    EXPECT_EQ(seen, (QByteArrayList{"abc", "de", ""}));
    // The buffered "f" plus 40 bytes, with no CR, passes 16. Feed returns false and empties the
    // buffer.
    EXPECT_FALSE(lines.Feed(QByteArray(40, 'y'), collect)); // no CR, over the limit
    EXPECT_EQ(lines.Buffered(), 0);
    EXPECT_TRUE(lines.Feed("yyy\rok\r", collect));
    EXPECT_EQ(seen.back(), "ok");
    // Only "ok" was added after the drop: the "yyy" up to the next CR belonged to the overlong
    // line and is discarded too.
    EXPECT_EQ(seen.size(), 4);
}
