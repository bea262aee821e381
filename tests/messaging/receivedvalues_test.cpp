// What peers send is bounded before it is kept or computed with: the recently received serials,
// duplicates of automatic multicast resends, and numbers at the limits of their type.
#include "common/faketimer.h"
#include "peerfixture.h"

#include <gtest/gtest.h>
#include <limits>

namespace farbidder::test {
namespace {

using namespace messaging;
using Type = TQMXConnectiontype;
using std::chrono::milliseconds;

constexpr auto kTagged = TQMXProtocolstructure::psKDZNormal;
constexpr int kMin = std::numeric_limits<int>::min();
constexpr int kMax = std::numeric_limits<int>::max();

TQMXCertifiedMessagingSettings& SettingsOf(Peer& peer, const char* group)
{
    return peer.manager.MessageGroupByName(group)
        ->Messages.begin()
        ->get()
        ->CertifiedMessagingSettings;
}

// A central system that knows the buyer "HAND" and takes frames straight into its input handler.
struct Receiver {
    Receiver(Type kind, const QByteArray& address) : central("CENTRAL", "Central", address, kind)
    {
        central.manager.SetTiming(timers.Factory(), clock.Clock());
        central.Know("HAND", "Buyer", "127.0.72.2");
        // The answers to joins and check-alives go out; a multicast port is left to other tests.
        if (kind == Type::ctUDPUnicast)
            central.manager.OpenConnection(1);
    }
    void Take(const QByteArray& trigger, const QByteArray& body, int serial = 0,
              int messageSerial = 0, const QByteArray& destination = "CENTRAL")
    {
        const QByteArray frame =
            FrameOf(kTagged, trigger, body, "HAND", destination, serial, messageSerial);
        if (central.link->ConnectionType == Type::ctMultiCast)
            central.manager.MulticastDataIn(*central.link, frame, "127.0.72.2", 8001);
        else
            central.manager.UDPDataIn(*central.link, frame, "127.0.72.2", 8001);
    }
    const TQmxglobalserialnumberlist& Recent()
    {
        return central.manager.NetworkInfo()
            .ByNetworkid("CENTRAL")
            ->ApplicationByNetworkId("HAND")
            ->lastGlobalSerialnumbers;
    }
    FakeTimers timers;
    ManualClock clock;
    Peer central;
};

TEST(RecentSerials, StayWithinFiftyEntriesAndOneMinuteWhateverTheSettings)
{
    Receiver r(Type::ctUDPUnicast, "127.0.72.1");
    for (int serial = 1; serial <= 200; ++serial)
        r.Take("TC", "x;", serial);
    EXPECT_EQ(r.central.delivered.size(), 200);
    EXPECT_LE(r.Recent().size(), 50u);

    r.clock.now += std::chrono::minutes(1);
    r.Take("TC", "x;", 201);
    EXPECT_EQ(r.Recent().size(), 1u);
}

TEST(MulticastResends, AnAutomaticallyResentMessageIsDeliveredOnce)
{
    Receiver r(Type::ctMultiCast, "127.0.72.3");
    SettingsOf(r.central, "ToCentral").AutoResendOnMultiCast = true;
    // The tagged layout sends a group message to everybody, the plain one to us.
    for (const QByteArray destination : {"ALL", "CENTRAL"}) {
        r.central.delivered.clear();
        const int serial = destination == "ALL" ? 7 : 8;
        for (int copy = 0; copy <= 2; ++copy)
            r.Take("TC", "once;", serial, copy, destination);
        r.Take("TC", "next;", serial + 10, 0, destination);
        EXPECT_EQ(r.central.delivered, (QByteArrayList{"HAND>" + destination + ":once",
                                                       "HAND>" + destination + ":next"}));
    }
}

TEST(NumbersAtTheLimits, AreSkippedAndReportedInsteadOfOverflowing)
{
    Receiver r(Type::ctUDPUnicast, "127.0.72.4");
    TQMXCertifiedMessagingSettings& settings = SettingsOf(r.central, "ToCentral");
    settings.AutoResendonUniCast = true;
    constexpr char f = wire::DelimiterEscape;
    const auto settingsLine = [](const QByteArray& level) {
        return "TC" + QByteArray(1, f) + level + f + "1" + f + "0" + f + "1000" + f + "100" + f +
               "1" + f + "200" + f + "\r\n";
    };
    r.Take("_UCI", "HAND;");
    r.Take("_CMI", settingsLine(QByteArray::number(kMin)));
    EXPECT_FALSE(settings.IsCertified);
    r.Take("_CA", "CENTRAL;715827883;"); // three times that does not fit an int
    for (const FakeTimers::Timer* timer : r.timers.All())
        EXPECT_FALSE(timer->IsActive() && timer->Interval() <= milliseconds(0));
    r.Take("TC", "a;", kMax);
    r.Take("TC", "b;", kMin);
    r.Take("TC", "c;", 1);
    // The settings line, the interval and both serials; the message with the bad serial still
    // arrives (its number says nothing about its order).
    EXPECT_EQ(r.central.CountLogs("error/2:"), 4);
    EXPECT_EQ(r.central.delivered.size(), 3);
}

} // namespace
} // namespace farbidder::test
