// The routing tables as the protocol components install them, and the run-time changes of the
// clock's table.
#include "protocol/catalogues.h"
#include "protocol/clockrouting.h"
#include "protocol/gatewayroutes.h"
#include "protocol/hallrouting.h"
#include "protocol/clockcomponent.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using namespace farbidder::protocol;
using farbidder::messaging::TQMXAppTypeInfoCollection;
using farbidder::messaging::TQMXConnectionCollection;
using farbidder::messaging::TQMXConnectiontype;

// Installs one routing table into fresh collections, the form every test below inspects; the
// connection collection is given a callback that ignores the byte array it receives.
struct Installed {
    TQMXConnectionCollection connections{[](const QByteArray&) {}};
    TQMXAppTypeInfoCollection types;

    explicit Installed(const RoutingTable& table)
    {
        InstallConnections(connections, table.Connections);
        InstallApplicationTypes(types, table.ApplicationTypes);
    }
};

// "Type>Connection" per send route of a routing entry.
QByteArray RoutesText(const farbidder::messaging::TQMXMessageRoutingInfo& routing)
{
    QByteArrayList routes;
    for (const auto& route : routing.SendRoutes)
        routes.append(route.ApplicationType + '>' + route.ConnectionName);
    // Routes are joined with single spaces in send order, so an expected string such as
    // "InternetBuyer>UnicastGeneral Clock>MulticastGeneral" also checks the order.
    return routes.join(' ');
}

// Expected figures for one table: typeCount installed application types, activations summed over
// every type's ActivateTheseConnections, routings over every type's MessageRouting entries, and
// sendRoutes over the SendRoutes of all those entries; routing and catalogue are functions
// returning the table and its message catalogue.
struct TableFigures {
    const char* name;
    const RoutingTable& (*routing)();
    const MessageCatalogue& (*catalogue)();
    int typeCount, activations, routings, sendRoutes;
};

class RoutingFigures : public testing::TestWithParam<TableFigures> {};

// Besides the counts, every connection name must resolve in the installed connections, every
// application type named in an activation or send route must be one of the table's own types, and
// every routed group must be one of the catalogue's groups.
TEST_P(RoutingFigures, SizesAndEveryNameResolves)
{
    const TableFigures& f = GetParam();
    const Installed table(f.routing());
    EXPECT_EQ(table.types.Count(), f.typeCount);
    QSet<QByteArray> typeNames;
    for (const auto& type : table.types)
        typeNames.insert(type.Name);
    QSet<QByteArray> groups;
    for (const QByteArray& group : f.catalogue().Groups())
        groups.insert(group);

    int activations = 0, routings = 0, sendRoutes = 0;
    for (const auto& type : table.types) {
        for (const auto& item : type.ActivateTheseConnections) {
            ++activations;
            EXPECT_NE(table.connections.ConnectionByName(item.connectionName), nullptr);
            EXPECT_TRUE(typeNames.contains(item.ApplicationType)) << item.ApplicationType.data();
        }
        for (const auto& routing : type.MessageRouting) {
            ++routings;
            // No routing entry in these tables carries receive routes, so only send routes are
            // counted and resolved.
            EXPECT_TRUE(routing.ReceiveRoutes.empty());
            // One entry of the shipped table names no group; peers carry it all the same.
            if (routing.MessageGroup != "LineCheckAnswerMessage") {
                EXPECT_TRUE(groups.contains(routing.MessageGroup)) << routing.MessageGroup.data();
            }
            for (const auto& route : routing.SendRoutes) {
                ++sendRoutes;
                EXPECT_NE(table.connections.ConnectionByName(route.ConnectionName), nullptr);
                EXPECT_TRUE(typeNames.contains(route.ApplicationType));
            }
        }
    }
    EXPECT_EQ(activations, f.activations);
    EXPECT_EQ(routings, f.routings);
    EXPECT_EQ(sendRoutes, f.sendRoutes);
}

// The clock table is expected to hold 9 types, 36 activations, 49 routing entries and 76 send
// routes, the hall table 2, 2, 1 and 1; the name field becomes the test name suffix, clock or
// hall.
INSTANTIATE_TEST_SUITE_P(
    Tables, RoutingFigures,
    testing::Values(TableFigures{"clock", &ClockRouting, &ClockCatalogue, 9, 36, 49, 76},
                    TableFigures{"hall", &HallRouting, &HallCatalogue, 2, 2, 1, 1}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ClockRouting, ConnectionsAsShipped)
{
    const Installed table(ClockRouting());
    // Exactly two connections ship, with fixed ids: 0 is the multicast one on port 8002, 1 the
    // unicast one on 8001 with no address and not opened automatically, so its address has to be
    // set before use, as the gateway test below does.
    ASSERT_EQ(table.connections.Count(), 2);
    const auto* multicast = table.connections.ConnectionById(0);
    const auto* unicast = table.connections.ConnectionById(1);
    ASSERT_TRUE(multicast && unicast);
    EXPECT_EQ(multicast->Name(), "MulticastGeneral");
    EXPECT_EQ(multicast->ConnectionType, TQMXConnectiontype::ctMultiCast);
    EXPECT_EQ(multicast->NetworkPort, 8002);
    EXPECT_EQ(unicast->Name(), "UnicastGeneral");
    EXPECT_EQ(unicast->ConnectionType, TQMXConnectiontype::ctUDPUnicast);
    EXPECT_EQ(unicast->NetworkPort, 8001);
    EXPECT_TRUE(unicast->NetworkAddress.isEmpty());
    EXPECT_FALSE(unicast->AutoOpen);
}

TEST(ClockRouting, ApplicationTypeValuesFollowTheTable)
{
    Installed table(ClockRouting());
    const char* names[] = {"GEngine",  "VEngine", "InternetBuyer", "ISDNBuyer", "GMonitor",
                           "VMonitor", "Clock",   "AudioSwitch",   "Commpc"};
    // Enum values 0 to 8 map to these names in this order and also index the installed types, so
    // the table lists its types in enum order; value 9, one past the last, and local value 2 give
    // empty names.
    for (int value = 0; value < 9; ++value) {
        const QByteArray name = ClockApplicationTypeName(static_cast<TClockApplicationType>(value));
        EXPECT_EQ(name, names[value]);
        EXPECT_EQ(table.types[value].Name, name);
    }
    EXPECT_TRUE(ClockApplicationTypeName(static_cast<TClockApplicationType>(9)).isEmpty());
    EXPECT_EQ(LocalApplicationTypeName(TLocalApplicationType::Clock), "Clock");
    EXPECT_TRUE(LocalApplicationTypeName(static_cast<TLocalApplicationType>(2)).isEmpty());
}

struct RoutingCheck {
    const char* type;
    const char* group;
    const char* routes; // empty: the type has no entry for the group
};

class ClockRoutingChecks : public testing::TestWithParam<RoutingCheck> {};

TEST_P(ClockRoutingChecks, RoutesInOrder)
{
    const Installed table(ClockRouting());
    // ByName is dereferenced without a check, so every type in the cases must exist; a group the
    // type does not route gives a null RoutingOf, compared as an empty string, as in the
    // AdminMessages case.
    const auto* routing = table.types.ByName(GetParam().type)->RoutingOf(GetParam().group);
    EXPECT_EQ(routing ? RoutesText(*routing) : QByteArray(), GetParam().routes);
}

INSTANTIATE_TEST_SUITE_P(
    Clock, ClockRoutingChecks,
    testing::Values(
        RoutingCheck{"InternetBuyer", "FarbidderToVEMessages", "VEngine>UnicastGeneral"},
        RoutingCheck{"InternetBuyer", "BuyMessageUC", "GEngine>UnicastGeneral"},
        RoutingCheck{"InternetBuyer", "LineCheckMessage", "GEngine>UnicastGeneral"},
        RoutingCheck{"InternetBuyer", "AdminMessages", ""},
        RoutingCheck{"GEngine", "ClockMessagesToFarbidders",
                     "InternetBuyer>UnicastGeneral Clock>MulticastGeneral"},
        RoutingCheck{"VEngine", "CheckAliveAnswerMessage",
                     "GEngine>UnicastGeneral GMonitor>UnicastGeneral InternetBuyer>UnicastGeneral "
                     "ISDNBuyer>UnicastGeneral VMonitor>UnicastGeneral Clock>UnicastGeneral "
                     "AudioSwitch>UnicastGeneral"},
        RoutingCheck{"Clock", "ClockMessagesToFarbidders",
                     "Clock>MulticastGeneral GEngine>UnicastGeneral VEngine>UnicastGeneral"},
        RoutingCheck{"Commpc", "CommpcToVE", "VEngine>MulticastGeneral"}),
    [](const auto& param) {
        // Test names join type and group, e.g. InternetBuyer_BuyMessageUC, so each pair in the
        // list must be distinct.
        return std::string(param.param.type) + '_' + std::string(param.param.group);
    });

TEST(ClockRouting, InternetBuyerActivatesUnicastTowardsBothEngines)
{
    const Installed table(ClockRouting());
    const auto& items = table.types.ByName("InternetBuyer")->ActivateTheseConnections;
    ASSERT_EQ(items.size(), 2u);
    // Items come in table order, VEngine before GEngine, both over UnicastGeneral.
    EXPECT_EQ(items[0].connectionName + '>' + items[0].ApplicationType, "UnicastGeneral>VEngine");
    EXPECT_EQ(items[1].connectionName + '>' + items[1].ApplicationType, "UnicastGeneral>GEngine");
}

TEST(HallRouting, OnlyAClockSendsHallMessagesOverZaVuze)
{
    const Installed table(HallRouting());
    const auto* zavuze = table.connections.ConnectionById(0);
    ASSERT_NE(zavuze, nullptr);
    EXPECT_EQ(zavuze->Name(), "ZaVuze");
    EXPECT_EQ(zavuze->ConnectionType, TQMXConnectiontype::ctMultiCast);
    EXPECT_EQ(zavuze->NetworkPort, 8350);
    // LocalBuyer has no entry for zaalberichten at all, while Clock's entry has a single send
    // route over ZaVuze.
    EXPECT_EQ(table.types.ByName("LocalBuyer")->RoutingOf("zaalberichten"), nullptr);
    EXPECT_EQ(RoutesText(*table.types.ByName("Clock")->RoutingOf("zaalberichten")), "Clock>ZaVuze");
}

TEST(GatewayRoutes, ConnectAndChooseAClockTwice)
{
    Installed table(ClockRouting());
    // After MakeUnicastTcpClient the unicast connection is a TCP client with port 0 and a 5000
    // timeout; PointUnicastAtCentralSystem then sets both the address and the port, 8527.
    MakeUnicastTcpClient(table.connections);
    auto* unicast = table.connections.ConnectionById(kUnicastGeneralId);
    EXPECT_EQ(unicast->ConnectionType, TQMXConnectiontype::ctTCPClient);
    EXPECT_EQ(unicast->NetworkPort, 0);
    EXPECT_EQ(unicast->ConnectionTimeout, 5000);

    PointUnicastAtCentralSystem(table.connections, "192.0.2.1");
    EXPECT_EQ(unicast->NetworkAddress, "192.0.2.1");
    EXPECT_EQ(unicast->NetworkPort, 8527);

    // Two addresses in turn: the second call must reuse the GatewayCon left by the first rather
    // than add one, so the count stays 3, the two shipped connections plus the gateway, its id
    // stays 2, and its address follows the latest call.
    for (const char* address : {"192.0.2.20", "192.0.2.21"}) {
        auto& gateway = AddGatewayConnection(table.connections, table.types, address);
        // Called on each pass; the MessageRouting size of 6 checked after the loop still holds
        // after both calls.
        RouteGroupOverGateway(table.types, "OmhoogDraaiGroup");
        EXPECT_EQ(table.connections.Count(), 3) << "a left-over gateway connection is reused";
        EXPECT_EQ(table.connections.ConnectionByName("GatewayCon"), &gateway);
        EXPECT_EQ(gateway.ConnectionID, 2);
        EXPECT_EQ(gateway.ConnectionType, TQMXConnectiontype::ctTCPClient);
        EXPECT_EQ(gateway.NetworkAddress, address);
        EXPECT_EQ(gateway.NetworkPort, 8528);
        EXPECT_EQ(gateway.ConnectionTimeout, 5000);
    }
    // Before any gateway, InternetBuyer sent LineCheckMessage to GEngine over UnicastGeneral;
    // afterwards it and FarbidderToClock go over GatewayCon while BuyMessageUC stays on the
    // unicast connection.
    const auto* buyer = table.types.ByName("InternetBuyer");
    EXPECT_EQ(RoutesText(*buyer->RoutingOf("LineCheckMessage")), "GEngine>GatewayCon");
    EXPECT_EQ(RoutesText(*buyer->RoutingOf("FarbidderToClock")), "GEngine>GatewayCon");
    EXPECT_EQ(RoutesText(*buyer->RoutingOf("BuyMessageUC")), "GEngine>UnicastGeneral");
    EXPECT_EQ(RoutesText(*buyer->RoutingOf("OmhoogDraaiGroup")), "GEngine>GatewayCon");
    EXPECT_EQ(buyer->MessageRouting.size(), 6u);
}

TEST(GatewayRoutes, LeavingTheClockRemovesTheGatewayConnectionButKeepsTheRoutes)
{
    // Uses a whole loaded component rather than a bare table; removing the gateway brings the
    // connections back to the two shipped ones, yet routes that name GatewayCon stay as they were.
    TVILOSqErLo component;
    component.Loaded();
    AddGatewayConnection(component.Connections(), component.ApplicationTypes(), "192.0.2.20");
    RemoveGatewayConnections(component);
    EXPECT_EQ(component.Connections().ConnectionByName("GatewayCon"), nullptr);
    EXPECT_EQ(component.Connections().Count(), 2);
    const auto* buyer = component.ApplicationTypes().ByName("InternetBuyer");
    EXPECT_EQ(RoutesText(*buyer->RoutingOf("LineCheckMessage")), "GEngine>GatewayCon");
}

} // namespace
