/*
 * Sets up in-process hall tests: catalogue lots, hall configurations on loopback addresses, a
 * scripted off-site buyer and the gtest fixture that starts the hall and fires its fake timers.
 * TestBuyer wraps a protocol component whose incoming and outgoing frames pass through its own
 * cipher. Every message it handles is recorded by Note into received and receivedAt, which the
 * wait predicates and MillisecondsUntil then scan. JoinCentral must come before Login, since Login
 * sends the local address that JoinCentral waits for. HallTest::StartHall must run before
 * LoggedIn, Following, Step or Phase, which read config_ and hall_.
 */
#include "hallfixture.h"

#include "common/eventloop.h"
#include "engine/manageroutlet.h"
#include "engine/enginegroup.h"
#include "engine/partaccess.h"
#include "messaging/transports.h"
#include "protocol/gatewayroutes.h"

namespace farbidder::test {

using namespace hall;
using protocol::TClockApplicationType;

namespace {

// Short helper for the decimal numbers in the "trigger:detail/…" strings the buyer records.
QByteArray Number(int n)
{
    return QByteArray::number(n);
}

} // namespace

THallLot Lot(const QByteArray& number, int start, int minimum, const QByteArray& method)
{
    // Indices not set here stay empty. The text fields and the typed members below carry the same
    // values (minimum at 7, start at 8, weight 30.0 at 13, boxes 3 at 14), so code reading either
    // form sees one lot.
    QByteArrayList fields(26);
    fields[0] = "Criee de Kesta";
    fields[1] = "1";
    fields[2] = method;
    fields[3] = "4";
    fields[4] = number;
    fields[5] = "Ar Mor";
    fields[7] = QByteArray::number(minimum);
    fields[8] = QByteArray::number(start);
    fields[9] = "Sole";
    fields[13] = "30.0";
    fields[14] = "3";
    THallLot lot;
    lot.Fields = fields;
    lot.Clock = 1;
    lot.SalesType = method;
    lot.LotNumber = number;
    lot.MinPrice = minimum;
    lot.StartPrice = start;
    lot.Boxes = 3;
    lot.WeightKg = 30.0;
    return lot;
}

THallConfig TestHallConfig(int first)
{
    return TestHallConfig(10, first);
}

THallConfig TestHallConfig(int subnet, int first)
{
    THallConfig config = DefaultHallConfig();
    // Each server takes first plus a fixed offset. For example subnet 20 and first 51 give central
    // .51, gateways .52 and .53, data server .54 and list pages .55 on 127.0.20. The value of
    // first must leave first+4 within one byte.
    const auto address = [subnet, first](int offset) {
        return QStringLiteral("127.0.%1.%2").arg(subnet).arg(first + offset);
    };
    config.Central.Address = address(0);
    // Indexing 0 and 1 requires the default configuration to hold at least two gateways.
    config.Gateways[0].Address = address(1);
    config.Gateways[1].Address = address(2);
    config.DataServer.Address = address(3);
    config.Lists.Address = address(4);
    config.Floor.Count = 0;
    return config;
}

TestBuyer::TestBuyer(const QByteArray& networkId, const QByteArray& address, bool recordGroup)
    : id(networkId)
{
    // Started first, so every receivedAt value counts from the buyer's construction.
    elapsed.start();
    component.Protocolstructure = messaging::TQMXProtocolstructure::psMarvo;
    component.Loaded();
    protocol::MakeUnicastTcpClient(component.Connections());
    for (const auto& connection : component.Connections())
        connection->NetworkInterface = address;
    component.MasterNetworkId = id;
    component.RegisterLocalIdentity(id, TClockApplicationType::InternetBuyer);
    // Raw input is decrypted in place before the component reads it, and each finished outgoing
    // frame is encrypted. Both directions share the one cipher_.
    component.onrawdatain = [this](QByteArray& data) { data = cipher_.Decrypt(data); };
    component.OnBeforeDataOut = [this](int, messaging::TQMXMessageStruc&, QByteArray& frame) {
        frame = cipher_.Encrypt(frame);
    };
    RecordCatalogueMessages();
    // Without recordGroup the constructor stops here and leaves the gateway's group unregistered.
    if (!recordGroup)
        return;
    engine::RegisterOmhoogDraaiGroup(component,
                                     [this](int, const QByteArray&, const QByteArray&,
                                            messaging::TQMXMessagePartsCollection& parts,
                                            const QByteArray& trigger, const QByteArray&, int) {
                                         // Group messages are noted by their bare trigger (e.g.
                                         // "ODS", which Following waits for), then passed on with
                                         // their parts if a test set OnGroupMessage.
                                         Note(trigger);
                                         if (OnGroupMessage)
                                             OnGroupMessage(trigger, parts);
                                     });
}

void TestBuyer::RecordCatalogueMessages()
{
    // Each handler records its message as "trigger:field/field/…". Tests compare these strings
    // exactly, so the order of fields in each Note is part of the contract.
    component.OnLoginResponseFarbidder =
        [this](const QByteArray&, const QByteArray&, int result, const QByteArray&,
               const QByteArray& port, const QByteArray& group, int current, int work, auto&&...) {
            // Every response is appended, while lastLogin keeps only the most recent one. LoggedIn
            // waits on the list becoming non-empty, whatever the result.
            loginResults.append(result);
            lastLogin = {result, current, work, port, group};
            Note("LoginResponseFarbidder");
        };
    component.OnClockInfoUnicast = [this](const QByteArray&, const QByteArray&, int clock,
                                          const QByteArray&, const QByteArray&, bool,
                                          const QByteArray& address, const QByteArray& lan,
                                          auto&&...) {
        gatewayAddresses.append(Number(clock) + '/' + address + '/' + lan);
        Note("ClockInfoUnicast:" + Number(clock));
    };
    component.OnClockSettingsUnicast = [this](const QByteArray&, const QByteArray&, int clock,
                                              int up, int down, int, int good, int average,
                                              int poor, int) {
        // Traced: clock 1, up 20, down 30, good 150, average 300, poor 600 give
        // "ClockSettingsUnicast:1/20/30/150/300/600". The two unnamed ints are left out.
        Note("ClockSettingsUnicast:" + Number(clock) + '/' + Number(up) + '/' + Number(down) + '/' +
             Number(good) + '/' + Number(average) + '/' + Number(poor));
    };
    component.OnClockBuyerData = [this](const QByteArray&, const QByteArray&,
                                        const QByteArray& cluster, int clock,
                                        const QByteArray& buyer, bool allowed, auto&&...) {
        // Allowed is written as T or F, e.g. "ClockBuyerData:ACH1001/1/1001/T".
        Note("ClockBuyerData:" + cluster + '/' + Number(clock) + '/' + buyer + '/' +
             (allowed ? "T" : "F"));
    };
    component.OnCheckAliveAnswer = [this](const QByteArray&, const QByteArray&,
                                          const QByteArray& cluster) {
        Note("CheckAliveAnswer:" + cluster);
    };
    component.OnLogOffFarbidder = [this](const QByteArray&, const QByteArray&,
                                         const QByteArray& cluster) {
        Note("LogOffFarbidder:" + cluster);
    };
    component.OnOutOfSync = [this](const QByteArray&, const QByteArray&) { Note("OutOfSync"); };
    component.OnAuctionClosed = [this](const QByteArray&, const QByteArray&, int clock, int) {
        Note("AuctionClosed:" + Number(clock));
    };
    component.OnActualOffer = [this](const QByteArray&, const QByteArray&, int clock, auto&&...) {
        Note("ActualOffer:" + Number(clock));
    };
    component.OnAdditionalCurrentLotInformation =
        [this](const QByteArray&, const QByteArray&, int clock, int rest, int content, int boxes,
               const QByteArray& method, auto&&...) {
            Note("AdditionalCurrentLotInformation:" + Number(clock) + '/' + Number(rest) + '/' +
                 Number(content) + '/' + Number(boxes) + '/' + method);
        };
    component.OnPriceChange = [this](const QByteArray&, const QByteArray&, int clock, int price,
                                     int step) {
        Note("PriceChange:" + Number(clock) + '/' + Number(price) + '/' + Number(step));
    };
    component.OnBuyerAgreement = [this](const QByteArray&, const QByteArray&, int clock, int price,
                                        const QByteArray& buyer, int, const QByteArray& cluster) {
        // The recorded order is clock, buyer, cluster, price, not the parameter order, which has
        // the price before the buyer.
        Note("BuyerAgreement:" + Number(clock) + '/' + buyer + '/' + cluster + '/' + Number(price));
    };
    component.OnGotoClockZero = [this](const QByteArray&, const QByteArray&, int clock) {
        Note("GotoClockZero:" + Number(clock));
    };
    component.OnLineCheckAnswer = [this](const QByteArray&, const QByteArray&, const QByteArray&,
                                         const QByteArray&, int lastTime) {
        Note("LineCheckAnswer:" + Number(lastTime));
    };
}

TestBuyer::~TestBuyer()
{
    // Closing in the body runs before any member is destroyed. cipher_, declared after component,
    // is destroyed before it, yet the frame callbacks set in the constructor use it.
    component.CloseAllConnections();
}

void TestBuyer::Note(const QByteArray& what)
{
    // Both lists grow together, so index i names the same message in each. MillisecondsUntil
    // relies on that pairing.
    received.append(what);
    receivedAt.append(elapsed.elapsed());
}

bool TestBuyer::JoinCentral(const THallConfig& config, std::chrono::milliseconds wait)
{
    const QByteArray address = config.Central.Address.toLatin1();
    protocol::PointUnicastAtCentralSystem(component.Connections(), address);
    // The central system is registered and linked as a VEngine application, then the call waits up
    // to `wait` until the component has a local address. It returns false when the wait runs out.
    component.RegisterApplication(id, TClockApplicationType::VEngine, config.Central.NetworkId,
                                  address, {}, 0, 0);
    component.LinkApplication(0, id, TClockApplicationType::VEngine, config.Central.NetworkId);
    return waitUntil([this] { return !component.LocalAddress().isEmpty(); }, wait);
}

void TestBuyer::Login(const THallConfig& config, const QByteArray& password)
{
    // Sends the local address obtained by JoinCentral; before a join it is empty. The answer
    // arrives later through OnLoginResponseFarbidder.
    component.SendFarbidderLogin(config.Central.NetworkId, false, id, 1040300, password, false,
                                 false, true, component.LocalAddress());
}

void TestBuyer::SelectClock(const THallConfig& config, int clock)
{
    component.SendClockChange(config.Central.NetworkId, id, 0, clock, true);
}

void TestBuyer::JoinGateway(const TGatewayConfig& gateway)
{
    const QByteArray address = gateway.Address.toLatin1();
    messaging::TQMXConnectionInfo& line = protocol::AddGatewayConnection(
        component.Connections(), component.ApplicationTypes(), address);
    // The gateway line leaves from the same interface as connection 1, the central line set up by
    // the constructor. That connection must exist, since the pointer is used unchecked.
    line.NetworkInterface = component.Connections().ConnectionById(1)->NetworkInterface;
    // The group is routed over the gateway before the line is opened and the gateway registered.
    // Unlike JoinCentral, nothing here waits for an answer.
    protocol::RouteGroupOverGateway(component.ApplicationTypes(), engine::OmhoogDraaiGroupName);
    component.OpenConnection(line.ConnectionID);
    component.RegisterApplication(id, TClockApplicationType::GEngine, gateway.NetworkId, address,
                                  {}, 0, 0);
    component.LinkApplication(0, id, TClockApplicationType::GEngine, gateway.NetworkId);
}

void TestBuyer::RequestLot(const TGatewayConfig& gateway)
{
    // A fresh outlet per call sends one group message with the Lot trigger to the gateway. The
    // lambda fills its parts.
    engine::TManagerOutlet outlet(component);
    outlet.Send(*component.MessageGroupByName(engine::OmhoogDraaiGroupName), engine::trigger::Lot,
                gateway.NetworkId, [](messaging::TQMXMessagesCollectionItem& message) {
                    engine::parts::PutText(message.messageparts, "Auction", "TAV");
                    engine::parts::PutText(message.messageparts, "LotNumber", "-1");
                    engine::parts::PutText(message.messageparts, "LotData", "");
                });
}

void TestBuyer::Confirm(const TGatewayConfig& gateway, int buttonPress, bool initial,
                        int releaseTime, const QByteArray& step)
{
    engine::TManagerOutlet outlet(component);
    // The parts carry the key state described in the header, with TotalBuyers fixed at 1.
    outlet.Send(*component.MessageGroupByName(engine::OmhoogDraaiGroupName),
                engine::trigger::Bevestiging, gateway.NetworkId,
                [&](messaging::TQMXMessagesCollectionItem& message) {
                    messaging::TQMXMessagePartsCollection& parts = message.messageparts;
                    engine::parts::PutText(parts, "Auction", "TAV");
                    engine::parts::PutText(parts, "BuyerID", id);
                    engine::parts::PutNumber(parts, "ButtonPress", buttonPress);
                    engine::parts::PutFlag(parts, "InitieleKoop", initial);
                    engine::parts::PutNumber(parts, "ReleaseTime", releaseTime);
                    engine::parts::PutText(parts, "MsgIdentification", step);
                    engine::parts::PutNumber(parts, "TotalBuyers", 1);
                });
}

bool TestBuyer::IsConnected(int connectionId) const
{
    const messaging::TQMXConnectionInfo* line =
        component.Connections().ConnectionById(connectionId);
    const auto* transport =
        line ? dynamic_cast<const messaging::TcpClientTransport*>(line->Transport.get()) : nullptr;
    return transport && transport->IsConnected();
}

qint64 TestBuyer::MillisecondsUntil(const QByteArray& what, std::chrono::milliseconds wait)
{
    const qint64 start = elapsed.elapsed();
    // Only messages arriving after the call count; a matching message already in received is
    // ignored. Each check rescans from here.
    const qsizetype from = received.size();
    qint64 at = -1;
    waitUntil(
        [&] {
            for (qsizetype i = from; i < received.size(); ++i) {
                if (received[i].startsWith(what)) {
                    at = receivedAt[i];
                    return true;
                }
            }
            return false;
        },
        wait);
    // Measured from the call, not from construction. A start at 1200 ms and a match noted at 1450
    // ms give 250.
    return at < 0 ? -1 : at - start;
}

void HallTest::StartHall(const THallConfig& config, const QByteArray& lots, Steps steps)
{
    config_ = config;
    // With empty lots no catalogue file is written and the configuration's own catalogue stays. A
    // failed open ends StartHall through ASSERT_TRUE before any hall exists.
    if (!lots.isEmpty()) {
        config_.Catalogue = dir_.filePath(QStringLiteral("lots.txt"));
        QFile file(config_.Catalogue);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lots);
    }
    THallEnvironment environment = THallEnvironment::System();
    // Ordinary timers are always fake. Step timers and the tick source are replaced only for
    // Steps::Fake; otherwise they stay as THallEnvironment::System() made them.
    environment.Timers = timers_.Factory();
    if (steps == Steps::Fake) {
        environment.StepTimers = stepTimers_.Factory();
        // The hall's time is now_, which only Step moves.
        environment.Ticks = [this] { return now_; };
    }
    hall_ = std::make_unique<THall>(config_, environment);
    // Setting HALL_TEST_LOG echoes the log to standard output. Every line is also kept in log_ for
    // Logged.
    hall_->Log().ToStandardOutput = qEnvironmentVariableIsSet("HALL_TEST_LOG");
    hall_->Log().OnLine = [this](const QString& line) { log_.append(line); };
    QString error;
    ASSERT_TRUE(hall_->Start(error)) << error.toStdString();
}

std::unique_ptr<TestBuyer> HallTest::LoggedIn(const QByteArray& id, const QByteArray& address,
                                              const QByteArray& password)
{
    auto buyer = std::make_unique<TestBuyer>(id, address);
    // EXPECT rather than ASSERT, so the buyer is returned even when the join or log-in fails.
    EXPECT_TRUE(buyer->JoinCentral(config_));
    buyer->Login(config_, password);
    EXPECT_TRUE(waitUntil([&] { return !buyer->loginResults.isEmpty(); }));
    return buyer;
}

std::unique_ptr<TestBuyer> HallTest::Following(const QByteArray& id, const QByteArray& address,
                                               const QByteArray& password)
{
    // Uses clock 1 and the first gateway. The wait for "ODS" needs the group handler, which the
    // default recordGroup registers.
    auto buyer = LoggedIn(id, address, password);
    buyer->SelectClock(config_, 1);
    buyer->JoinGateway(config_.Gateways[0]);
    buyer->RequestLot(config_.Gateways[0]);
    EXPECT_TRUE(waitUntil([&] { return buyer->received.contains("ODS"); }));
    return buyer;
}

void HallTest::Step(int n)
{
    for (int i = 0; i < n; ++i) {
        // Time is advanced by clock 1's ClockSpeed in milliseconds before the first step timer
        // fires, so the hall sees one step pass. A speed of 20 and Step(3) move now_ by 60 ms.
        // This needs fake steps and at least one step timer.
        now_ += std::chrono::milliseconds(hall_->Clock(1)->State().ClockSpeed);
        stepTimers_.All().front()->Fire();
    }
}

// The central system's sweep is the first timer, clock 1's phase timer the next.
void HallTest::Phase()
{
    timers_.All()[1]->Fire();
}

bool HallTest::Logged(const QString& part) const
{
    // Plain case-sensitive substring match against every captured log line.
    return !log_.filter(part).isEmpty();
}

} // namespace farbidder::test
