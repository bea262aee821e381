// The engine against a gateway engine over real loopback TCP: statuses come in through the
// manager's receive dispatch and confirmations go out along the route the engine adds.
#include "common/eventloop.h"
#include "common/faketimer.h"
#include "engine/buykeyvalues.h"
#include "engine/clockengine.h"
#include "engine/enginegroup.h"
#include "gatewaypeer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace farbidder::test {
namespace {

using namespace engine;
using namespace messaging;

// Wires a real engine and buyer manager to a GatewayPeer over loopback TCP. Only the step timers
// and the tick clock are faked; the rest of the environment is the system's.
class GatewayTest : public ::testing::Test {
protected:
    // Addresses distinct per test, so the tests run in parallel on the one gateway port.
    void Connect(const QByteArray& gatewayAddress, const QByteArray& buyerAddress)
    {
        gateway_ = std::make_unique<GatewayPeer>(gatewayAddress);
        // Order matters here. The buyer manager is configured before the engine links to it,
        // routes are added after linking, and only then does LinkBuyer open the connection.
        SetUpBuyer(buyer_, gatewayAddress, buyerAddress);
        // Clears the shared buy-key state before the engine registers into it.
        BuyKeyValues() = {};
        TEngineEnvironment environment = TEngineEnvironment::System();
        environment.LogDirectory = logs_.path();
        environment.StepTimers = stepTimers_.Factory();
        environment.Ticks = [this] { return now_; };
        engine_ = std::make_unique<TOmhoogDraaiEngine>(environment);
        engine_->LinkMessageManager(buyer_, TOmhoogDraaiEngine::OffSiteBuyerRole, "TAV");
        engine_->AddGatewayRoute(kGatewayConnection, "InternetBuyer", "GEngine");
        // The same route is added twice. The press test expects exactly two messages at the
        // gateway, which holds only if a duplicate route is kept once.
        engine_->AddGatewayRoute(kGatewayConnection, "InternetBuyer", "GEngine");

        ASSERT_TRUE(LinkBuyer(buyer_, *gateway_, gatewayAddress, buyerAddress));
    }

    void SendStatus(const char* mode, const char* direction, const char* price)
    {
        // Parts not listed here are sent as "0" by GatewayPeer::Send. The ASSERT fails the test if
        // no route reaches BUYER7.
        ASSERT_TRUE(gateway_->Send(trigger::Status, "BUYER7",
                                   {{"SenderID", "2201GE01"},
                                    {"Auction", "TAV"},
                                    {"LotNumber", "12"},
                                    {"Price", price},
                                    {"Mode", mode},
                                    {"Direction", direction},
                                    {"SalesType", "D"},
                                    {"MinPrice", "100"},
                                    {"StepSize", "10"},
                                    {"ClockSpeed", "20"},
                                    {"BuyerNo", ""},
                                    {"BuyerCluster", ""}}));
    }

    QTemporaryDir logs_;
    FakeTimers stepTimers_;
    std::chrono::steady_clock::time_point now_{std::chrono::seconds(1)};
    std::unique_ptr<GatewayPeer> gateway_;
    TQMXMessageManager buyer_;
    std::unique_ptr<TOmhoogDraaiEngine> engine_;
};

TEST_F(GatewayTest, StatusesRunTheClockAndPressesReachTheGateway)
{
    Connect("127.0.6.1", "127.0.6.2");
    int starts = 0;
    // Counts the clock starts; one running status must start the clock exactly once.
    engine_->OnKlokStart = [&](auto&&...) { ++starts; };
    SendStatus("2", "1", "1500");
    // waitUntil keeps the event loop running until the status has crossed TCP and started the
    // clock.
    ASSERT_TRUE(waitUntil([&] { return engine_->ClockRunning(); }));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(engine_->Params.Price, 1500);

    // Moves the ticks 20 ms before the step wake-up fires, so a step is due and the engine sends
    // its report ahead of the press.
    now_ += std::chrono::milliseconds(20);
    stepTimers_.All().front()->Fire();
    // Key 32 is the key code the engine registers in the shared buy-key state on linking.
    engine_->KeyStateChanged(32, TDrukKnopState::dspressedAll);
    // Waiting for at least two and then asserting exactly two shows that the doubled route sent no
    // copies.
    ASSERT_TRUE(waitUntil([&] { return gateway_->received.size() >= 2; }));
    ASSERT_EQ(gateway_->received.size(), 2) << "one route, added once";
    const PartValues& press = gateway_->received.back();
    EXPECT_EQ(press.at("<trigger>"), "ODB");
    EXPECT_EQ(press.at("<sender>"), "BUYER7");
    EXPECT_EQ(press.at("SenderID"), "BUYER7");
    EXPECT_EQ(press.at("ButtonPress"), "3");
    EXPECT_EQ(press.at("InitieleKoop"), "T");
    EXPECT_EQ(press.at("MsgIdentification"), "D1200001490");
    EXPECT_EQ(gateway_->received.front().at("ButtonPress"), "0") << "the step's report";

    engine_->RequestCurrentLot();
    // The lot request makes a third message, with LotNumber "-1".
    ASSERT_TRUE(waitUntil([&] { return gateway_->received.size() == 3; }));
    EXPECT_EQ(gateway_->received.back().at("LotNumber"), "-1");
}

TEST_F(GatewayTest, NothingIsSentToAnAddresseeWithoutRoute)
{
    Connect("127.0.6.3", "127.0.6.4");
    // Points the engine at a cluster that no route on the buyer's manager reaches.
    engine_->GatewayClusterID = "2201GE02"; // not a gateway this buyer knows
    SendStatus("2", "1", "900");
    ASSERT_TRUE(waitUntil([&] { return engine_->ClockRunning(); }));
    engine_->KeyStateChanged(32, TDrukKnopState::dsPressed);
    engine_->RequestCurrentLot();
    // Keeps the loop running for 100 ms so that any stray send would arrive before the check.
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(gateway_->received.isEmpty());
}

} // namespace
} // namespace farbidder::test
