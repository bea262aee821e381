/*
 * Builds an off-site buyer for end-to-end tests from the client's protocol component, clock engine
 * and data-server module. The constructor puts the traffic cipher into the component's raw-data
 * hooks. WireComponent and WireEngine install handlers that fill the per-clock slots and append
 * what arrives to Events as text lines. Login joins the central system, waits for the local
 * address, sends the log-in and waits for LoginResponse to set loginResult_. ClockInfo then
 * selects the first clock offered, and SelectClock with ConnectGateway keeps a single gateway
 * line, moving it between clocks. Press and Release act through the buy-key values the engine
 * arms.
 */
#include "testbuyer.h"

#include "common/eventloop.h"
#include "engine/buykeyvalues.h"
#include "protocol/gatewayroutes.h"

#include <optional>

namespace farbidder::e2e {

using engine::TDrukKnopState;
using protocol::TClockApplicationType;
using test::waitUntil;

namespace {

// The same number goes into the component's ApplicationVersion and into the log-in message, so the
// two agree.
constexpr int kApplicationVersion = 1040300;

// Starts from the system environment but logs into the test's temporary folder. The argument list
// is cleared, so the test runner's own arguments do not reach the engine.
engine::TEngineEnvironment EngineEnvironment(const QString& logDirectory)
{
    engine::TEngineEnvironment environment = engine::TEngineEnvironment::System();
    environment.LogDirectory = logDirectory;
    environment.Arguments.clear();
    return environment;
}

// Accepts only clock numbers 1 and 2; the settings and buyer-data handlers drop anything else.
bool ValidClock(int clock)
{
    return clock >= 1 && clock <= 2;
}

} // namespace

// The network id is upper-cased because incoming buyer data is matched against it. The engine
// receives engineLog_'s path while it is being built, which works only because engineLog_ is
// constructed before it.
TestBuyer::TestBuyer(const QByteArray& networkId, const QByteArray& localAddress)
    : id_(networkId.toUpper()), localAddress_(localAddress),
      Engine(EngineEnvironment(engineLog_.path()))
{
    // Creation of the clock controller: the engine wired and linked, the line to the central
    // system a TCP client, the encryption as the raw-data hooks.
    Component.Protocolstructure = messaging::TQMXProtocolstructure::psMarvo;
    Component.Loaded();
    WireEngine();
    // Links the engine to the component in the off-site buyer role. From here on, engine traffic
    // goes through the component and its encryption hooks.
    Engine.LinkMessageManager(Component, engine::TOmhoogDraaiEngine::OffSiteBuyerRole, "TAV");
    Engine.SetDrukToets(engine::TBuyKeyValues::SpaceBar);
    Engine.SetDenderTijd(40);
    Component.ApplicationVersion = kApplicationVersion;
    // Creates the client connections; the loop below can only set the local interface on
    // connections that already exist.
    protocol::MakeUnicastTcpClient(Component.Connections());
    // Every line leaves from the buyer's own loopback address.
    for (const auto& connection : Component.Connections())
        connection->NetworkInterface = localAddress_;
    // Each incoming raw buffer is replaced in place by its decryption, and each outgoing frame by
    // its encryption, both through the single cipher_.
    Component.onrawdatain = [this](QByteArray& data) { data = cipher_.Decrypt(data); };
    Component.OnBeforeDataOut = [this](int, messaging::TQMXMessageStruc&, QByteArray& frame) {
        frame = cipher_.Encrypt(frame);
    };
    WireComponent();
}

// The data-server link and all component lines are shut before the members are destroyed.
TestBuyer::~TestBuyer()
{
    Asta.AstaConnection.SetActive(false);
    Component.CloseAllConnections();
}

void TestBuyer::WireComponent()
{
    // Only the result and the data-server address are taken from the log-in response; the other
    // fields are ignored.
    Component.OnLoginResponseFarbidder =
        [this](const QByteArray&, const QByteArray&, int result, const QByteArray&,
               const QByteArray&, const QByteArray&, int, int, const QByteArray& astaPublicIp,
               auto&&...) { LoginResponse(result, astaPublicIp); };
    Component.OnClockInfoUnicast = [this](const QByteArray&, const QByteArray&, int clock,
                                          const QByteArray& auctionName, const QByteArray&, bool,
                                          const QByteArray& address, const QByteArray&, bool,
                                          const QByteArray& clusterId, const QByteArray&) {
        ClockInfo(clock, auctionName, address, clusterId);
    };
    // Only the down speed is kept from the settings, and only for clocks 1 and 2.
    Component.OnClockSettingsUnicast = [this](const QByteArray&, const QByteArray&, int clock, int,
                                              int downSpeed, auto&&...) {
        if (ValidClock(clock))
            Clocks[clock].DownSpeed = downSpeed;
    };
    // Buyer data for another cluster, or for a clock other than 1 or 2, is ignored; the cluster id
    // is trimmed before it is compared. BuyerText joins the id and the extra data, so 1001 and
    // PECHEUR give 1001#PECHEUR. A refusal blocks the buy key, so Press and Release then send
    // nothing.
    Component.OnClockBuyerData =
        [this](const QByteArray&, const QByteArray&, const QByteArray& clusterId, int clock,
               const QByteArray& buyerId, bool allowed, const QByteArray& extraData) {
            if (clusterId.trimmed() != id_ || !ValidClock(clock))
                return;
            Clocks[clock].BuyerId = buyerId;
            Clocks[clock].BuyerText = buyerId + '#' + extraData;
            Clocks[clock].Allowed = allowed;
            engine::BuyKeyValues().BuyBlocked = !allowed;
        };
    // Note the order: the clock, then the buyer text, then the cluster, then the price, as in
    // agreement:1/1001#PECHEUR/ACH1001/<price>.
    Component.OnBuyerAgreement = [this](const QByteArray&, const QByteArray&, int clock, int price,
                                        const QByteArray& buyerId, int,
                                        const QByteArray& clusterId) {
        Events.append("agreement:" + QByteArray::number(clock) + '/' + buyerId + '/' + clusterId +
                      '/' + QByteArray::number(price));
    };
    Component.OnAuctionClosed = [this](const QByteArray&, const QByteArray&, int clock, int) {
        Events.append("closed:" + QByteArray::number(clock));
    };
    // When the gateway line comes up, the engine asks for the lot in progress, so a freshly opened
    // line starts with that lot.
    Component.OnNewUdpunicastConnection = [this](int connectionId, const QByteArray&,
                                                 const QByteArray&) {
        if (connectionId == protocol::kGatewayConnectionId)
            Engine.RequestCurrentLot();
    };
}

void TestBuyer::WireEngine()
{
    // This cluster id holds until ClockInfo for the selected clock replaces it.
    Engine.GatewayClusterID = "2201GE01";
    Engine.OnOmhoogDraaiLot = [this](const QByteArray&, const QByteArray&,
                                     const QByteArray& lotNumber,
                                     const QByteArray&) { Events.append("lot:" + lotNumber); };
    // Records only the first entry before '#', so "1#..." gives next:1. When there is no '#',
    // indexOf returns -1 and left(-1) keeps the whole text.
    Engine.OnOmhoogDraaiNextLots = [this](const QByteArray&, const QByteArray&,
                                          const QByteArray& nextLots) {
        Events.append("next:" + nextLots.left(nextLots.indexOf('#')));
    };
    Engine.OnOmhoogDraaiFourchettes = [this](const QByteArray&, const QByteArray&,
                                             const QByteArray& brackets) {
        Events.append("brackets:" + brackets);
    };
    Engine.OnOmhoogDraaiStatus = [this](const QByteArray&, const engine::TAuctionParameters& s) {
        Events.append("status:" + s.LotNumber + '/' + QByteArray::number(static_cast<int>(s.Mode)));
    };
    // The sale method is read from Params at start time, so a test can wait for a D lot or a DM
    // lot.
    Engine.OnKlokStart = [this](const QByteArray&, const QByteArray& lotNumber, int) {
        Events.append("start:" + lotNumber + '/' + Engine.Params.SalesType);
    };
    // Counts the local steps so that BuyNextLot presses only after the clock has shown a new step.
    Engine.OnInternalKlokStap = [this](engine::TOmhoogDraaiEngine&) { ++Steps; };
    Engine.OnBolIndicatie = [this](engine::TBolIdentificatie dots) {
        Events.append("dot:" + QByteArray::number(dots));
    };
    // Joins the fields with '/' into exactly four parts, which the session test splits and checks.
    Engine.SetOnOmhoogdraaiWinnaar([this](const QByteArray&, const QByteArray&,
                                          const QByteArray& lotNumber, const QByteArray& cluster,
                                          const QByteArray& buyer, int price, int) {
        Events.append("winner:" + lotNumber + '/' + cluster + '/' + buyer + '/' +
                      QByteArray::number(price));
    });
    Engine.OnOmhoogDraaiTransactie = [this](const QByteArray&, const QByteArray&, const QByteArray&,
                                            const QByteArray& records) {
        Events.append("transactions:" + records);
    };
}

// Clears every slot and the active clock, so ClockInfo can select the first clock offered again.
// It returns 0 when the central system's answer to the join, which carries the local address, does
// not come within AnswerWait.
int TestBuyer::Login(const QByteArray& centralId, const QByteArray& centralAddress,
                     const QByteArray& password)
{
    for (TestClockSlot& slot : Clocks)
        slot = {};
    ActiveClock = 0;
    centralId_ = centralId;
    Component.MasterNetworkId = id_;
    Component.RegisterLocalIdentity(id_, TClockApplicationType::InternetBuyer);
    protocol::PointUnicastAtCentralSystem(Component.Connections(), centralAddress);
    Component.RegisterApplication(id_, TClockApplicationType::VEngine, centralId, centralAddress,
                                  {}, 0, 0);
    Component.LinkApplication(0, id_, TClockApplicationType::VEngine, centralId);
    if (messaging::TQMXConnectionInfo* unicast =
            Component.Connections().ConnectionById(protocol::kUnicastGeneralId))
        Component.JoinRemoteHost(*unicast, centralId);
    // The central system's answer to the join tells the address it sees the buyer under.
    if (!waitUntil([this] { return !Component.LocalAddress().isEmpty(); }, AnswerWait))
        return 0;
    // Reset before sending, so that a result from an earlier attempt is not taken as the answer.
    // It stays 0 when no log-in response arrives in time.
    loginResult_ = 0;
    Component.SendFarbidderLogin(centralId, false, id_, kApplicationVersion, password, false, false,
                                 true, Component.LocalAddress());
    waitUntil([this] { return loginResult_ != 0; }, AnswerWait);
    return loginResult_;
}

// Results 1 and 2 count as accepted. Any other result runs Logout, and because LoggedIn is still
// false at that point no log-out message is sent. The data-server value is split at the first
// colon into host and port. A value without a colon gives port 0, which ConnectDataServer leaves
// unset on the module.
void TestBuyer::LoginResponse(int result, const QByteArray& astaPublicIp)
{
    loginResult_ = result;
    if (result != 1 && result != 2) {
        Logout();
        return;
    }
    LoggedIn = true;
    Engine.MyBuyerClusterID = Component.MasterNetworkId;
    const qsizetype colon = astaPublicIp.indexOf(':');
    DataServerHost = colon < 0 ? astaPublicIp : astaPublicIp.left(colon);
    DataServerPort = colon < 0 ? 0 : astaPublicIp.mid(colon + 1).toInt();
}

void TestBuyer::ClockInfo(int clock, const QByteArray& auctionName, const QByteArray& address,
                          const QByteArray& clusterId)
{
    // The slot is refreshed even for a clock that is already known. If it is the selected clock,
    // the engine takes the new cluster id and the gateway line is rebuilt, which is how a clock
    // change from SelectClock completes.
    if (clock < 0 || clock > 2)
        return;
    TestClockSlot& slot = Clocks[clock];
    slot.Available = true;
    slot.AuctionName = auctionName;
    slot.ClusterId = clusterId;
    slot.GatewayAddress = address;
    if (slot.Selected) {
        Engine.GatewayClusterID = clusterId;
        ConnectGateway(slot);
    }
    // The main window offers the clock and follows the first one offered.
    if (ActiveClock == 0)
        SelectClock(clock);
}

void TestBuyer::ConnectGateway(const TestClockSlot& slot)
{
    // Any earlier gateway line is removed first, so only one line of that name exists; the session
    // test counts exactly one.
    protocol::RemoveGatewayConnections(Component);
    messaging::TQMXConnectionInfo& line = protocol::AddGatewayConnection(
        Component.Connections(), Component.ApplicationTypes(), slot.GatewayAddress);
    line.NetworkInterface = localAddress_;
    Engine.AddGatewayRoute(protocol::kGatewayConnectionId, "InternetBuyer", "GEngine");
    Component.OpenConnection(protocol::kGatewayConnectionId);
    Component.RegisterApplication(id_, TClockApplicationType::GEngine, slot.ClusterId,
                                  slot.GatewayAddress, {}, 0, 0);
    Component.LinkApplication(0, id_, TClockApplicationType::GEngine, slot.ClusterId);
    // The engine asks for the current lot straight away, as the new-connection handler also does.
    Engine.RequestCurrentLot();
}

// The gateway of the new clock is connected when the central system answers the clock change
// with that clock's information.
void TestBuyer::SelectClock(int clock)
{
    // ActiveClock is set before the early return. Choosing the clock already active sends nothing.
    // Leaving a clock calls LinkApplication with 1 for its cluster, where ConnectGateway uses 0.
    const int previous = ActiveClock;
    ActiveClock = clock;
    if (previous == clock)
        return;
    if (previous != 0)
        Component.LinkApplication(1, id_, TClockApplicationType::GEngine,
                                  Clocks[previous].ClusterId);
    // When there was no earlier clock, previous is 0 and only slot 0 is cleared. The new clock's
    // buyer text becomes the engine's hall buyer id.
    Component.SendClockChange(centralId_, id_, previous, clock, true);
    Clocks[previous].Selected = false;
    Clocks[clock].Selected = true;
    Engine.SetHallBuyerId(Clocks[clock].BuyerText);
}

// The clock is stopped first. A log-out message goes only when logged in, and 100 ms of event
// pumping lets it leave before the connections close. The buy key is unblocked, so a refusal does
// not leave it blocked.
void TestBuyer::Logout()
{
    Engine.StopClock();
    for (TestClockSlot& slot : Clocks)
        slot.Available = slot.Selected = false;
    if (LoggedIn) {
        Component.SendFarbidderLogout(centralId_, id_, true, ActiveClock);
        test::pumpFor(std::chrono::milliseconds(100));
    }
    engine::BuyKeyValues().BuyBlocked = false;
    Component.CloseAllConnections();
    Component.SetLocalAddress({});
    ActiveClock = 0;
    LoggedIn = false;
}

// The port is set only when the log-in response carried one. The list base address is read only
// after the link is active, and an empty reply text means success.
bool TestBuyer::ConnectDataServer()
{
    Asta.AstaConnection.SetAddress(QString::fromLatin1(DataServerHost));
    if (DataServerPort > 0)
        Asta.AstaConnection.SetPort(static_cast<quint16>(DataServerPort));
    Asta.AstaConnection.SetActive(true);
    if (!waitUntil([this] { return Asta.AstaConnection.Active(); }, AnswerWait))
        return false;
    std::optional<QString> error;
    Asta.ReadListBaseUrl([&error](const QString& text) { error = text; });
    return waitUntil([&error] { return error.has_value(); }, AnswerWait) && error->isEmpty();
}

// For example: the base address, then &BuyCode1=1001&BuyCode2=<clock 2 id>&Language=FR, then the
// page's own query.
QString TestBuyer::ListPageUrl(const QString& page) const
{
    return Asta.ListBaseUrl() + QStringLiteral("&BuyCode1=") +
           QString::fromLatin1(Clocks[1].BuyerId) + QStringLiteral("&BuyCode2=") +
           QString::fromLatin1(Clocks[2].BuyerId) + QStringLiteral("&Language=FR") + page;
}

// A press goes through only when the engine has set a callback, armed the key and not blocked
// buying.
void TestBuyer::Press()
{
    const engine::TBuyKeyValues& key = engine::BuyKeyValues();
    if (key.Callback && key.KeyArmed && !key.BuyBlocked)
        key.Callback(key.KeyCode, TDrukKnopState::dsPressed);
}

// A release does not check whether the key is armed, so the key can still go up after the engine
// disarms it.
void TestBuyer::Release()
{
    const engine::TBuyKeyValues& key = engine::BuyKeyValues();
    if (key.Callback && !key.BuyBlocked)
        key.Callback(key.KeyCode, TDrukKnopState::dsReleased);
}

} // namespace farbidder::e2e
