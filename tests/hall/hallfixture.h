#pragma once

#include "common/faketimer.h"
#include "hall/hall.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace farbidder::test {

// A lot of clock 1 with the fields the hall reads.
hall::THallLot Lot(const QByteArray& number, int start, int minimum,
                   const QByteArray& method = "D");

// A hall whose every server listens on its own address of 127.0.10.x (x from `first`, five
// addresses), on the usual ports, so tests run in parallel: central first+0, gateways +1 and +2,
// data server +3, list pages +4.
hall::THallConfig TestHallConfig(int first);

// The same on 127.0.<subnet>.x, for the tests of the faults and of what the hall sends.
hall::THallConfig TestHallConfig(int subnet, int first);

// An off-site buyer as the client sets itself up: the clock protocol with encrypted frames, a
// TCP line to the central system and, once asked, one to a gateway; what arrives is recorded.
struct TestBuyer {
    // What a log-in response said.
    struct LoginAnswer {
        int Result = 0;
        int CurrentVersion = 0;
        int WorkVersion = 0;
        QByteArray MulticastPort;
        QByteArray MulticastGroup;
    };

    // Without `recordGroup` the gateway's group is left for a clock engine to register.
    TestBuyer(const QByteArray& networkId, const QByteArray& address, bool recordGroup = true);
    ~TestBuyer();

    // Joins the central system; true when the join was answered.
    bool JoinCentral(const hall::THallConfig& config,
                     std::chrono::milliseconds wait = std::chrono::milliseconds(5000));
    void Login(const hall::THallConfig& config, const QByteArray& password);
    // Tells the central system which clock he follows now.
    void SelectClock(const hall::THallConfig& config, int clock);
    void JoinGateway(const hall::TGatewayConfig& gateway);
    void RequestLot(const hall::TGatewayConfig& gateway);
    // His key state as the clock engine reports it: a press (initial), a step's report, a
    // confirmed release (releaseTime above 0), at the step the name says.
    void Confirm(const hall::TGatewayConfig& gateway, int buttonPress, bool initial,
                 int releaseTime, const QByteArray& step);
    // Whether his TCP line to the central system (1) or the gateway (2) is up.
    bool IsConnected(int connectionId) const;
    // Milliseconds from now until the first message starting with `what` arrives; -1 when none
    // does within the wait.
    qint64 MillisecondsUntil(const QByteArray& what,
                             std::chrono::milliseconds wait = std::chrono::milliseconds(3000));

    // "trigger" or "trigger:detail" of every message received, in order, and when each came
    // (milliseconds of `elapsed`).
    QByteArrayList received;
    QList<qint64> receivedAt;
    QElapsedTimer elapsed;
    QList<int> loginResults;
    LoginAnswer lastLogin;
    // "clock/IPAddressClock/GEnginePrivateIP" of every clock information.
    QByteArrayList gatewayAddresses;
    // Every message of the gateway's group with its parts.
    std::function<void(const QByteArray& trigger, messaging::TQMXMessagePartsCollection& parts)>
        OnGroupMessage;
    QByteArray id;
    protocol::TVILOSqErLo component;

private:
    void Note(const QByteArray& what);
    void RecordCatalogueMessages();

    support::TQmxEncryption cipher_;
};

// A whole hall in-process for one test, its timers fired by the test. With fake steps the
// clocks step when told, on a monotonic clock the test moves; with real steps they keep to the
// millisecond by themselves, as delayed lines do.
class HallTest : public ::testing::Test {
protected:
    enum class Steps { Fake, Real };

    // Starts the hall; `lots` (catalogue lines) replace the built-in catalogue.
    void StartHall(const hall::THallConfig& config, const QByteArray& lots = {},
                   Steps steps = Steps::Fake);
    // A buyer of the default table, joined and logged in.
    std::unique_ptr<TestBuyer> LoggedIn(const QByteArray& id, const QByteArray& address,
                                        const QByteArray& password);
    // The same, following clock 1 at its gateway with the lot on the clock.
    std::unique_ptr<TestBuyer> Following(const QByteArray& id, const QByteArray& address,
                                         const QByteArray& password);
    // Clock 1's steps, each after the time of a step (fake steps only).
    void Step(int n);
    // Clock 1's pause before a lot, press window, next dot or pause after a sale.
    void Phase();
    bool Logged(const QString& part) const;

    test::FakeTimers timers_;
    test::FakeTimers stepTimers_;
    std::chrono::steady_clock::time_point now_{std::chrono::seconds(10)};
    hall::THallConfig config_;
    std::unique_ptr<hall::THall> hall_;
    QStringList log_;
    QTemporaryDir dir_;
};

} // namespace farbidder::test
