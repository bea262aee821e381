// The hall protocol component as a slave clock uses it: hall messages to a hall clock over the
// multicast connection "ZaVuze", on the loopback interface.
#include "common/eventloop.h"
#include "componentfixture.h"
#include "multicastloopback.h"
#include "protocol/hallcomponent.h"

#include <gtest/gtest.h>

namespace {

using namespace farbidder::protocol;
using farbidder::messaging::TQMXProtocolstructure;
using farbidder::test::ComponentProbe;
using farbidder::test::waitUntil;

// The client acting as a clock ("LOCALBUYER") and a hall clock ("2201C1") that follows it, both
// members of the hall clock's multicast group. Each test has its own addresses and group: the
// tests run side by side on the hall's port.
struct HallPair : testing::Test {
    TViloSqerlo_Local clock;
    TViloSqerlo_Local display;
    std::optional<ComponentProbe> clockProbe;
    std::optional<ComponentProbe> displayProbe;

    // Loads both components on their own loopback addresses, gives each a clock identity, and
    // registers and links the other under that clock type with no unicast address, only the
    // multicast group, so hall messages travel over the group in both directions.
    void Join(const QByteArray& clockAddress, const QByteArray& displayAddress,
              const QByteArray& group)
    {
        // Loopback multicast may be unavailable on the host. GTEST_SKIP here only returns from
        // Join, which is why each test checks IsSkipped afterwards.
        QByteArray whyNot;
        if (!farbidder::test::EnsureLoopbackMulticast(group, whyNot))
            GTEST_SKIP() << whyNot.constData();
        // The hall component starts with no delimiter ('\0', checked in the last test), so it is
        // set before the probes load the components.
        for (TViloSqerlo_Local* component : {&clock, &display})
            component->SetMessageDelimiter(';');
        clockProbe.emplace(clock, clockAddress, TQMXProtocolstructure::psMarvo);
        displayProbe.emplace(display, displayAddress, TQMXProtocolstructure::psMarvo);

        clock.MasterNetworkId = "LOCALBUYER";
        clock.RegisterLocalIdentity("LOCALBUYER", TLocalApplicationType::Clock);
        clock.RegisterApplication("LOCALBUYER", TLocalApplicationType::Clock, "2201C1", {}, group,
                                  0, 0);
        clock.LinkApplication(0, "LOCALBUYER", TLocalApplicationType::Clock, "2201C1");

        display.MasterNetworkId = "2201C1";
        // The hall clock registers itself as a Clock too: only a clock has a route for hall
        // messages.
        display.RegisterLocalIdentity("2201C1", TLocalApplicationType::Clock);
        display.RegisterApplication("2201C1", TLocalApplicationType::Clock, "LOCALBUYER", {}, group,
                                    0, 0);
        display.LinkApplication(0, "2201C1", TLocalApplicationType::Clock, "LOCALBUYER");
    }
};

TEST_F(HallPair, PriceAndLimitReachTheHallClock)
{
    Join("127.0.5.20", "127.0.5.21", "239.255.53.1");
    // Without this return the test would go on sending over a multicast group that was never set
    // up.
    if (IsSkipped())
        return;
    QByteArrayList prices;
    display.OnPrice = [&](const QByteArray&, const QByteArray& client, int Clockid, int Price) {
        prices.append(client + ':' + QByteArray::number(Clockid) + ':' + QByteArray::number(Price));
    };
    clock.SendPrice("2201C1", 1, 123456);
    ASSERT_TRUE(waitUntil([&] { return !prices.isEmpty(); }));
    EXPECT_EQ(prices.front(), "2201C1:1:123456");
    // The probe records "trigger;body", so each value is followed by the delimiter: clock id 1,
    // then price 123456.
    EXPECT_EQ(clockProbe->sent, QByteArrayList{"PR;1;123456;"});

    double limit = 0;
    QByteArrayList rest;
    display.OnLimitUpdate = [&](const QByteArray&, const QByteArray&, const QByteArray& BuyCode,
                                double FreeCreditLimit, bool Authorised,
                                const QByteArray& ExtraData) {
        limit = FreeCreditLimit;
        rest = {BuyCode, Authorised ? "T" : "F", ExtraData};
    };
    // The extra data "x;y" carries the delimiter, yet it arrives whole as one value instead of
    // splitting the body.
    clock.SendLimitUpdate("2201C1", "K17", 12.5, true, "x;y");
    ASSERT_TRUE(waitUntil([&] { return !rest.isEmpty(); }));
    EXPECT_EQ(limit, 12.5);
    EXPECT_EQ(rest, (QByteArrayList{"K17", "T", "x;y"}));
}

TEST_F(HallPair, ClockmessageGoesOutAsTheNamedSender)
{
    Join("127.0.5.23", "127.0.5.24", "239.255.53.2");
    if (IsSkipped())
        return;
    QByteArrayList messages;
    display.OnClockmessage = [&](const QByteArray&, const QByteArray&, int Clockid, int msgType,
                                 int msgId, const QByteArray& Clockmessage) {
        messages.append(QByteArray::number(Clockid) + ':' + QByteArray::number(msgType) + ':' +
                        QByteArray::number(msgId) + ':' + Clockmessage);
    };
    // Whatever the component's own id, the sender named decides the routes.
    clock.MasterNetworkId = "SOMEONE";
    clock.SendClockmessage("NOBODY", "2201C1", 2, 3, 4, "Pause");
    clock.SendPrice("2201C1", 1, 1);
    EXPECT_TRUE(clockProbe->sent.isEmpty());

    clock.SendClockmessage("LOCALBUYER", "2201C1", 2, 3, 4, "Pause");
    // Naming a sender routes the message as that identity without changing the component's own id.
    EXPECT_EQ(clock.MasterNetworkId, "SOMEONE");
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages.front(), "2:3:4:Pause");
}

TEST(HallComponent, OnlyAClockSendsAndOnlyToRegisteredClocks)
{
    TViloSqerlo_Local local;
    // Unlike the clock component's ';', the hall component has no default delimiter.
    EXPECT_EQ(local.MessageDelimiter(), '\0');
    local.SetMessageDelimiter(';');
    ComponentProbe probe(local, "127.0.5.22", TQMXProtocolstructure::psMarvo);
    // Loading gives the hall component a single message group and a single connection.
    EXPECT_EQ(local.MessageGroups().Count(), 1);
    EXPECT_EQ(local.Connections().Count(), 1);

    local.MasterNetworkId = "LOCALBUYER";
    // Registered as a local buyer, the identity has no send route for the hall group.
    local.RegisterLocalIdentity("LOCALBUYER", TLocalApplicationType::LocalBuyer);
    local.RegisterApplication("LOCALBUYER", TLocalApplicationType::Clock, "2201C1", {},
                              "239.255.53.3", 0, 0);
    local.SendPrice("2201C1", 1, 1);
    EXPECT_TRUE(probe.sent.isEmpty()) << "a local buyer has no route for hall messages";

    // Now a clock, the identity has a route, yet an unregistered addressee still stops the send.
    local.RegisterLocalIdentity("LOCALBUYER", TLocalApplicationType::Clock);
    local.SendPrice("2201C2", 1, 1);
    EXPECT_TRUE(probe.sent.isEmpty()) << "2201C2 was never registered";
}

} // namespace
