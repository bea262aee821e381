// The relays' queue on fake timers: what waits, what replaces what, and what is given up when a
// peer sends more kinds than a clock can make.
#include "client/hallrelayqueue.h"
#include "common/faketimer.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace farbidder::test {
namespace {

using app::THallRelayKind;
using app::THallRelayQueue;

class HallRelayQueue : public ::testing::Test {
protected:
    void Submit(THallRelayKind kind, const QByteArray& key, const QString& what)
    {
        // The send callback records its text, so sent lists the order in which the queue ran them.
        queue.Submit(kind, key, [this, what] { sent << what; });
    }
    // Fires the fake timer made with the queue's interval, as if one interval had passed.
    void Tick() { timers.WithInterval(THallRelayQueue::Interval)->Fire(); }

    FakeTimers timers;
    // The queue gets its timers from the fakes, so time moves only when Tick fires them.
    THallRelayQueue queue{timers.Factory()};
    QStringList sent;
};

TEST_F(HallRelayQueue, OneOfEachKindWaitsAndGoesInTheOrderOfItsNewestSubmission)
{
    Submit(THallRelayKind::Price, "2201C1", u"price 1100"_qs);
    Submit(THallRelayKind::Price, "2201C1", u"price 1095"_qs);
    Submit(THallRelayKind::Nextlots, "2201C1", u"next lots A"_qs);
    Submit(THallRelayKind::Price, "2201C1", u"price 1090"_qs);
    Submit(THallRelayKind::Price, "2201C2", u"price of clock 2"_qs);
    Submit(THallRelayKind::Nextlots, "2201C1", u"next lots B"_qs);
    EXPECT_EQ(sent, QStringList{u"price 1100"_qs}) << "the first goes at once";
    // The three that wait: price 1090 for 2201C1 (1095 replaced), the price of 2201C2, and next
    // lots B (A replaced).
    EXPECT_EQ(queue.Waiting(), 3u);
    // Three ticks send the three that wait; the fourth finds nothing and leaves the queue idle.
    for (int i = 0; i < 4; ++i)
        Tick();
    EXPECT_EQ(sent, (QStringList{u"price 1100"_qs, u"price 1090"_qs, u"price of clock 2"_qs,
                                 u"next lots B"_qs}));
    Submit(THallRelayKind::Price, "2201C1", u"price 1085"_qs);
    EXPECT_EQ(sent.last(), u"price 1085"_qs) << "after an idle interval it goes at once";
}

TEST_F(HallRelayQueue, BeyondItsBoundTheSaleIsKeptAndTheOldestOtherRelayGivenUp)
{
    Submit(THallRelayKind::Price, "2201C1", u"first"_qs);
    Submit(THallRelayKind::Currentlot, "2201C1", u"lot 101"_qs);
    for (int buyer = 0; buyer < 1000; ++buyer) {
        // A distinct key per buyer means no limit update replaces another, so only the bound can
        // drop them.
        Submit(THallRelayKind::LimitUpdate, "2201C1/" + QByteArray::number(buyer),
               u"limit %1"_qs.arg(buyer));
        EXPECT_LE(queue.Waiting(), THallRelayQueue::MaxWaiting);
    }
    Submit(THallRelayKind::Price, "2201C1", u"price 1050"_qs);
    // The price of 2201C1 went at once, so 1050 is a new entry; the queue still holds exactly
    // MaxWaiting.
    EXPECT_EQ(queue.Waiting(), THallRelayQueue::MaxWaiting);
    while (queue.Waiting() > 0)
        Tick();
    ASSERT_EQ(sent.size(), 1 + THallRelayQueue::MaxWaiting);
    EXPECT_EQ(sent[1], u"lot 101"_qs);
    // Lot 101 and price 1050 fill two places, so only the newest MaxWaiting - 2 limit updates
    // survive; the oldest of them is for buyer 1000 - (MaxWaiting - 2).
    EXPECT_EQ(sent[2], u"limit %1"_qs.arg(1000 - (THallRelayQueue::MaxWaiting - 2)));
    EXPECT_EQ(sent.last(), u"price 1050"_qs);
}

} // namespace
} // namespace farbidder::test
