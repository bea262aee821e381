#pragma once

#include "engine/clockengine.h"
#include "protocol/clockcomponent.h"
#include "serverdata/dataservermodule.h"
#include "support/trafficencryption.h"

#include <QTemporaryDir>

namespace farbidder::e2e {

// What the central system told about one clock.
struct TestClockSlot {
    bool Available = false;
    bool Selected = false;
    QByteArray AuctionName;
    QByteArray ClusterId;      // the network id of the clock's gateway engine
    QByteArray GatewayAddress; // the buyer does not connect through the LAN
    int DownSpeed = 0;         // from the clock settings
    QByteArray BuyerId;        // from the buyer data
    QByteArray BuyerText;      // buyer id "#" extra data: sent with every press
    bool Allowed = false;
};

// An off-site buyer put together from the client's own parts the way its clock controller does
// it: the clock protocol component with the traffic encryption as its raw-data hooks, the clock
// engine linked to it, and the data-server module. It logs in, follows the clock offered first,
// moves between clocks and logs out; what it sees is recorded as lines of text.
class TestBuyer {
public:
    TestBuyer(const QByteArray& networkId, const QByteArray& localAddress);
    ~TestBuyer();

    // Joins the central system and logs in; the log-in result, or 0 when nothing answered.
    int Login(const QByteArray& centralId, const QByteArray& centralAddress,
              const QByteArray& password);
    void Logout();
    void SelectClock(int clock);
    // Connects to the data server named at log-in and reads the list base address.
    bool ConnectDataServer();
    // The address of a list page: the base address, the buyer ids of both clocks, the page.
    QString ListPageUrl(const QString& page) const;

    // The buy key going down and up.
    void Press();
    void Release();

    // How long the central system's answers are waited for.
    std::chrono::milliseconds AnswerWait{5000};
    bool LoggedIn = false;
    int ActiveClock = 0;
    TestClockSlot Clocks[3];
    QByteArray DataServerHost;
    int DataServerPort = 0;
    // "lot:<lot>", "next:<lot>", "brackets:<text>", "status:<lot>/<mode>",
    // "start:<lot>/<method>", "dot:<n>", "winner:<lot>/<cluster>/<buyer>/<price>",
    // "transactions:<records>", "agreement:<clock>/<buyer>/<cluster>/<price>", "closed:<clock>".
    QByteArrayList Events;
    int Steps = 0; // local clock steps shown

private:
    // Declared before the engine, which opens its log in this folder when it is made.
    QTemporaryDir engineLog_;
    QByteArray id_;
    QByteArray localAddress_;
    QByteArray centralId_;
    int loginResult_ = 0;
    support::TQmxEncryption cipher_;

public:
    protocol::TVILOSqErLo Component;
    engine::TOmhoogDraaiEngine Engine;
    serverdata::TdmAsta Asta;

private:
    void WireComponent();
    void WireEngine();
    void LoginResponse(int result, const QByteArray& astaPublicIp);
    void ClockInfo(int clock, const QByteArray& auctionName, const QByteArray& address,
                   const QByteArray& clusterId);
    void ConnectGateway(const TestClockSlot& slot);
};

} // namespace farbidder::e2e
