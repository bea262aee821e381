#pragma once

#include "hall.h"

namespace farbidder::test {

// A lot of clock 1 with the fields the hall reads.
hall::THallLot Lot(const QByteArray& number, int start, int minimum,
                   const QByteArray& method = "D");

// A hall whose every server listens on its own address of 127.0.10.x (x from `first`, five
// addresses), on the usual ports, so tests run in parallel: central first+0, gateways +1 and +2,
// data server +3, list pages +4.
hall::THallConfig TestHallConfig(int first);

// An off-site buyer as the client sets itself up: the clock protocol with encrypted frames, a
// TCP line to the central system and, once asked, one to a gateway; what arrives is recorded.
struct TestBuyer {
    // Without `recordGroup` the gateway's group is left for a clock engine to register.
    TestBuyer(const QByteArray& networkId, const QByteArray& address, bool recordGroup = true);
    ~TestBuyer();

    // Joins the central system; true when the join was answered.
    bool JoinCentral(const hall::THallConfig& config,
                     std::chrono::milliseconds wait = std::chrono::milliseconds(5000));
    void Login(const hall::THallConfig& config, const QByteArray& password);
    void JoinGateway(const hall::TGatewayConfig& gateway);
    void RequestLot(const hall::TGatewayConfig& gateway);

    // "trigger" or "trigger:detail" of every message received, in order.
    QByteArrayList received;
    QList<int> loginResults;
    QByteArray id;
    protocol::TVILOSqErLo component;

private:
    support::TQmxEncryption cipher_;
};

} // namespace farbidder::test
