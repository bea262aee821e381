#pragma once

#include "hall/hall.h"
#include "controllerrig.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace farbidder::test {

// A whole hall in-process and a clock controller logged in to it, each test on its own
// addresses of 127.0.30.x: central system, the two gateways, data server, list pages, buyer.
class KlokHallTest : public ::testing::Test {
protected:
    static constexpr auto kLotWait = std::chrono::milliseconds(15000);

    // The hall of `block` (one per test: 0 to 30) and a controller for ACH1001 on the buyer's
    // address of that block.
    void StartHall(int block, const QStringList& arguments = {});
    // What the log-in procedure will do, reduced to what the controller needs: join the central
    // system, log in, and on acceptance fill the log-in values and start watching the line. The
    // log-in result, or 0 when nothing answered.
    int LogIn(const QByteArray& buyer = "ACH1001", const QByteArray& password = "MAREE");
    // Runs an admin command of the hall and checks that it was done.
    void Admin(const QString& command);

    // The first screen call from `from` on that starts with `prefix` and holds `part`, waiting
    // for it; -1 when none comes.
    qsizetype Await(qsizetype from, const QString& prefix, const QString& part = {},
                    std::chrono::milliseconds wait = kLotWait) const;
    // Waits for the next lot of the sale method to start turning on the screen; its index.
    qsizetype AwaitStart(qsizetype from, const QByteArray& method) const;
    // The host calls after the first `from`, waiting until there are `count` of them.
    QStringList HostCallsFrom(qsizetype from, qsizetype count) const;

    QByteArray MethodOfLotCall(const QString& call) const;
    static QByteArray Address(int block, int n);
    const hall::TGatewayConfig& Gateway(int clock) const { return config_.Gateways[clock - 1]; }
    const messaging::TQMXConnectionInfo* GatewayLine() const;

    QTemporaryDir dir_;
    hall::THallConfig config_;
    std::unique_ptr<hall::THall> hall_;
    std::unique_ptr<KlokRig> rig_;
    int loginResult_ = 0;
};

} // namespace farbidder::test
