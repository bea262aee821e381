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
    for (QByteArrayView f : cut.frames)
        out.append(f.toByteArray());
    return out;
}

constexpr auto kPlain = TQMXProtocolstructure::psMarvo;
constexpr auto kTagged = TQMXProtocolstructure::psKDZNormal;

} // namespace

TEST(InputCutter, SecondPlainFrameOfADatagramWaitsForTheNextDatagram)
{
    const QByteArray a = PlainFrame("Aa", "1;"), b = PlainFrame("Bb", "2;"),
                     c = PlainFrame("Cc", "3;");
    QByteArray pending;
    EXPECT_EQ(Frames(CutDatagram(pending, a + b, kPlain)), QByteArrayList{a});
    EXPECT_EQ(pending, b);
    // The waiting frame goes first, the new datagram's frame waits in turn.
    EXPECT_EQ(Frames(CutDatagram(pending, c, kPlain)), QByteArrayList{b});
    EXPECT_EQ(pending, c);
}

TEST(InputCutter, TaggedFramesOfOneDatagramAreAllProcessed)
{
    const QByteArray a = TaggedFrame("Aa", "1;"), b = TaggedFrame("Bb", "2;");
    QByteArray pending;
    EXPECT_EQ(Frames(CutDatagram(pending, a + b + "tail", kTagged)), (QByteArrayList{a, b}));
    EXPECT_EQ(pending, "tail");
}

TEST(InputCutter, GarbageIsDiscardedWithWhatWasPending)
{
    QByteArray pending = "half a frame";
    EXPECT_TRUE(CutDatagram(pending, "garbage without an end", kPlain).frames.isEmpty());
    EXPECT_TRUE(pending.isEmpty());
    EXPECT_TRUE(CutDatagram(pending, QByteArray(70000, '\x10'), kTagged).frames.isEmpty());
    EXPECT_TRUE(pending.isEmpty());
}

TEST(InputCutter, TcpFrameSplitOverTwoLinesArrivesWhole)
{
    // A CR inside the body splits the frame into two lines; the CR is put back.
    const QByteArray frame = PlainFrame("Gm", "line one\rline two;");
    const qsizetype cr = frame.indexOf('\r');
    QByteArray pending;
    EXPECT_TRUE(CutTcpLine(pending, QByteArrayView(frame).first(cr), kPlain).frames.isEmpty());
    const CutFrames cut = CutTcpLine(pending, QByteArrayView(frame).sliced(cr + 1), kPlain);
    EXPECT_EQ(Frames(cut), QByteArrayList{frame});
    EXPECT_TRUE(pending.isEmpty());
}

TEST(InputCutter, TcpPendingInputIsBounded)
{
    QByteArray pending;
    for (int i = 0; i < 5; ++i)
        CutTcpLine(pending, QByteArray(100000, 'x'), kPlain);
    EXPECT_LE(pending.size(), kMaxPendingInput);
    const QByteArray frame = PlainFrame("Aa", "1;");
    EXPECT_EQ(CutTcpLine(pending, frame, kPlain).frames.size(), 1);
}

TEST(LineAssembler, CutsAtCrAndDropsOverlongLines)
{
    LineAssembler lines(16);
    QByteArrayList seen;
    const auto collect = [&seen](const QByteArray& l) { seen.append(l); };
    EXPECT_TRUE(lines.Feed("ab", collect));
    EXPECT_TRUE(lines.Feed("c\rde\r\rf", collect));
    EXPECT_EQ(seen, (QByteArrayList{"abc", "de", ""}));
    EXPECT_FALSE(lines.Feed(QByteArray(40, 'y'), collect)); // no CR, over the limit
    EXPECT_EQ(lines.Buffered(), 0);
    EXPECT_TRUE(lines.Feed("yyy\rok\r", collect));
    EXPECT_EQ(seen.back(), "ok");
    EXPECT_EQ(seen.size(), 4);
}
