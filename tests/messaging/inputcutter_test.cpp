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

TEST(InputCutter, EveryFrameOfADatagramIsProcessedAndItsTailDropped)
{
    for (const auto layout : {kPlain, kTagged}) {
        const auto frame = layout == kPlain ? PlainFrame : TaggedFrame;
        const QByteArray a = frame("Aa", "1;"), b = frame("Bb", "2;");
        EXPECT_EQ(Frames(CutDatagram(a + b + "tail", layout)), (QByteArrayList{a, b}));
        // Noise ahead of a datagram's frame is the frame's own loss, never the next datagram's.
        EXPECT_EQ(Frames(CutDatagram("noise\x02\x03" + a, layout)).size(),
                  layout == kPlain ? 2 : 1);
        EXPECT_EQ(Frames(CutDatagram(b, layout)), QByteArrayList{b});
        EXPECT_TRUE(CutDatagram("garbage without an end", layout).frames.isEmpty());
    }
    EXPECT_TRUE(CutDatagram(QByteArray(70000, '\x10'), kTagged).frames.isEmpty());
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
