#include "hallfixture.h"

#include "common/eventloop.h"
#include "engine/manageroutlet.h"
#include "engine/omhoogdraaigroup.h"
#include "engine/partaccess.h"
#include "protocol/gatewayroutes.h"

namespace farbidder::test {

using namespace hall;
using protocol::TClockApplicationType;

THallLot Lot(const QByteArray& number, int start, int minimum, const QByteArray& method)
{
    QByteArrayList fields(26);
    fields[0] = "Criee de Kesta";
    fields[1] = "1";
    fields[2] = method;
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
    THallConfig config = DefaultHallConfig();
    const auto address = [first](int offset) {
        return QStringLiteral("127.0.10.%1").arg(first + offset);
    };
    config.Central.Address = address(0);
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
    component.Protocolstructure = messaging::TQMXProtocolstructure::psMarvo;
    component.Loaded();
    protocol::MakeUnicastTcpClient(component.Connections());
    for (const auto& connection : component.Connections())
        connection->NetworkInterface = address;
    component.MasterNetworkId = id;
    component.RegisterLocalIdentity(id, TClockApplicationType::InternetBuyer);
    component.onrawdatain = [this](QByteArray& data) { data = cipher_.Decrypt(data); };
    component.OnBeforeDataOut = [this](int, messaging::TQMXMessageStruc&, QByteArray& frame) {
        frame = cipher_.Encrypt(frame);
    };
    component.OnLoginResponseFarbidder = [this](const QByteArray&, const QByteArray&, int result,
                                                auto&&...) {
        loginResults.append(result);
        received.append("LoginResponseFarbidder");
    };
    component.OnClockInfoUnicast = [this](const QByteArray&, const QByteArray&, int clock,
                                          auto&&...) {
        received.append("ClockInfoUnicast:" + QByteArray::number(clock));
    };
    component.OnClockBuyerData = [this](const QByteArray&, const QByteArray&,
                                        const QByteArray& cluster, int clock,
                                        const QByteArray& buyer, bool allowed, auto&&...) {
        received.append("ClockBuyerData:" + cluster + '/' + QByteArray::number(clock) + '/' +
                        buyer + '/' + (allowed ? "T" : "F"));
    };
    component.OnCheckAliveAnswer = [this](const QByteArray&, const QByteArray&,
                                          const QByteArray& cluster) {
        received.append("CheckAliveAnswer:" + cluster);
    };
    component.OnOutOfSync = [this](const QByteArray&, const QByteArray&) {
        received.append("OutOfSync");
    };
    component.OnAuctionClosed = [this](const QByteArray&, const QByteArray&, int clock, int) {
        received.append("AuctionClosed:" + QByteArray::number(clock));
    };
    component.OnGotoClockZero = [this](const QByteArray&, const QByteArray&, int clock) {
        received.append("GotoClockZero:" + QByteArray::number(clock));
    };
    component.OnLineCheckAnswer = [this](const QByteArray&, const QByteArray&, auto&&...) {
        received.append("LineCheckAnswer");
    };
    if (!recordGroup)
        return;
    engine::RegisterOmhoogDraaiGroup(component, [this](int, const QByteArray&, const QByteArray&,
                                                       messaging::TQMXMessagePartsCollection&,
                                                       const QByteArray& trigger, const QByteArray&,
                                                       int) { received.append(trigger); });
}

TestBuyer::~TestBuyer()
{
    component.CloseAllConnections();
}

bool TestBuyer::JoinCentral(const THallConfig& config, std::chrono::milliseconds wait)
{
    const QByteArray address = config.Central.Address.toLatin1();
    protocol::PointUnicastAtCentralSystem(component.Connections(), address);
    component.RegisterApplication(id, TClockApplicationType::VEngine, config.Central.NetworkId,
                                  address, {}, 0, 0);
    component.LinkApplication(0, id, TClockApplicationType::VEngine, config.Central.NetworkId);
    return waitUntil([this] { return !component.LocalAddress().isEmpty(); }, wait);
}

void TestBuyer::Login(const THallConfig& config, const QByteArray& password)
{
    component.SendFarbidderLogin(config.Central.NetworkId, false, id, 1040300, password, false,
                                 false, true, component.LocalAddress());
}

void TestBuyer::JoinGateway(const TGatewayConfig& gateway)
{
    const QByteArray address = gateway.Address.toLatin1();
    messaging::TQMXConnectionInfo& line = protocol::AddGatewayConnection(
        component.Connections(), component.ApplicationTypes(), address);
    line.NetworkInterface = component.Connections().ConnectionById(1)->NetworkInterface;
    protocol::RouteGroupOverGateway(component.ApplicationTypes(), engine::OmhoogDraaiGroupName);
    component.OpenConnection(line.ConnectionID);
    component.RegisterApplication(id, TClockApplicationType::GEngine, gateway.NetworkId, address,
                                  {}, 0, 0);
    component.LinkApplication(0, id, TClockApplicationType::GEngine, gateway.NetworkId);
}

void TestBuyer::RequestLot(const TGatewayConfig& gateway)
{
    engine::TManagerOutlet outlet(component);
    outlet.Send(*component.MessageGroupByName(engine::OmhoogDraaiGroupName), engine::trigger::Lot,
                gateway.NetworkId, [](messaging::TQMXMessagesCollectionItem& message) {
                    engine::parts::PutText(message.messageparts, "Auction", "TAV");
                    engine::parts::PutText(message.messageparts, "LotNumber", "-1");
                    engine::parts::PutText(message.messageparts, "LotData", "");
                });
}

} // namespace farbidder::test
