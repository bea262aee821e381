/*
 * Builds the Peer fixture and two free helpers. Each Peer sets up its own manager with two
 * one-message groups and two application types routed to each other over a connection named
 * "Link". It adds its own network entry and sends every log hook, connection problem and message
 * trigger into the Peer's string lists. Know and Link register and link another application under
 * this peer's id. SendText fills the single Text part of its type's group and sends it on whatever
 * routes reach the addressee.
 */
#include "peerfixture.h"

#include "messaging/frames.h"

#include <unistd.h>

namespace farbidder::test {

using namespace messaging;

namespace {

// The message has the group's own name and one part, "Text". SendText and the Ontrigger recorder
// both look that part up by that name.
void AddGroup(TQMXMessageManager& manager, const char* group, const char* trigger)
{
    TQMXMessagesCollectionItem& message = manager.AddMessageGroup(group).Messages.Add(group);
    message.Trigger = trigger;
    message.messageparts.Add("Text");
}

// The type activates "Link" toward type `to` and routes group `sends` there over "Link". The
// constructor calls it twice, so each type's group reaches the other type.
void AddType(TQMXMessageManager& manager, const char* name, const char* sends, const char* to)
{
    TQMXapptypeInfo& type = manager.ApplicationTypes().Add();
    type.Name = name;
    type.ActivateTheseConnections.push_back({"Link", to});
    type.MessageRouting.push_back({sends, {{to, "Link"}}, {}});
}

} // namespace

Peer::Peer(const QByteArray& networkId, const QByteArray& applicationType,
           const QByteArray& address, TQMXConnectiontype linkType, TQMXProtocolstructure layout)
    : id(networkId), type(applicationType)
{
    manager.Protocolstructure = layout;
    // The same ';' that FrameOf builds with and that test bodies such as "x;" end in.
    manager.SetMessageDelimiter(';');
    manager.MasterNetworkId = networkId;
    AddGroup(manager, "ToCentral", "TC");
    AddGroup(manager, "ToBuyer", "TB");
    AddType(manager, "Buyer", "ToCentral", "Central");
    AddType(manager, "Central", "ToBuyer", "Buyer");

    // The connection is kept through link so tests can change it, for example its port or
    // check-alive interval, before opening connection 1.
    link = &manager.Connections().Add();
    link->SetName("Link");
    link->ConnectionID = 1;
    link->ConnectionType = linkType;
    link->NetworkPort = 8001;
    // Each peer of a test has its own loopback address, so tests run in parallel on one port.
    link->NetworkInterface = address;
    // Only a TCP server also takes the address as its network address; other link types set only
    // the interface.
    if (linkType == TQMXConnectiontype::ctTCPServer)
        link->NetworkAddress = address;

    TQMXNetworkInfo& own = manager.NetworkInfo().Add();
    own.Networkid = networkId;
    own.Applicationtype = applicationType;
    // One location entry per type, each with an empty second field and 0, so this network record
    // lists both Buyer and Central.
    for (const char* t : {"Buyer", "Central"})
        own.OtherApplicationLocations.push_back({t, {}, 0});

    // Each hook appends "hook/direction:text", with direction as the enum's integer value. Tests
    // match "raw/1:" for written frames and "raw/0:" for received ones with CountLogs.
    const auto recorder = [this](const char* hook) {
        return [this, hook](TQMXDataDirection d, const QByteArray&, int, const QByteArray& text) {
            logs.append(QByteArray(hook) + '/' + QByteArray::number(static_cast<int>(d)) + ':' +
                        text);
        };
    };
    manager.OnErrorlog = recorder("error");
    manager.OnRawdataLog = recorder("raw");
    manager.OnProcesseddataLog = recorder("processed");
    // Only the text is kept; the bool reference is left as the manager passed it.
    manager.OnConnectionProblem = [this](int, const QByteArray& problem, bool&) {
        problems.append(problem);
    };
    // Installed after both groups exist, so every message of either group records
    // "sender>destination:Text value".
    for (const auto& group : manager.MessageGroups()) {
        for (const auto& message : group->Messages) {
            message->Ontrigger = [this](int, const QByteArray& sender, const QByteArray& dest,
                                        TQMXMessagePartsCollection& parts, const QByteArray&,
                                        const QByteArray&, int) {
                delivered.append(sender + '>' + dest + ':' + parts.PartByName("Text").Value);
            };
        }
    }
}

void Peer::Know(const QByteArray& networkId, const QByteArray& applicationType,
                const QByteArray& address, const QByteArray& group)
{
    // The group argument is passed through (a multicast group in the gateway test); the two
    // trailing values are zero.
    manager.NetworkInfo().RegisterApplication(id, applicationType, networkId, address, group, 0, 0);
}

void Peer::Link(const QByteArray& networkId, const QByteArray& applicationType)
{
    manager.NetworkInfo().LinkApplication(false, id, applicationType, networkId);
}

int Peer::SendText(const QByteArray& addressee, const QByteArray& text)
{
    // A Buyer always sends ToCentral and any other type sends ToBuyer, matching the routes AddType
    // set up.
    const QByteArray group = type == "Buyer" ? "ToCentral" : "ToBuyer";
    const auto routes = manager.RoutesTo(group, addressee);
    // With no route, nothing is filled or sent and 0 is returned.
    if (routes.isEmpty())
        return 0;
    TQMXMessageGroupInfo* g = manager.MessageGroupByName(group);
    // AddGroup gives each group exactly one message, so the first is the one to fill.
    TQMXMessagesCollectionItem& message = *g->Messages.begin()->get();
    message.messageparts.PartByName("Text").SetAsString(text);
    manager.SendOnRoutes(routes, *g, message.Trigger, addressee);
    // For example 1 for a single linked addressee, as the gateway test asserts.
    return static_cast<int>(routes.size());
}

int Peer::CountLogs(const char* prefix) const
{
    return static_cast<int>(std::count_if(
        logs.begin(), logs.end(), [prefix](const QByteArray& l) { return l.startsWith(prefix); }));
}

QByteArray ReadAllFrom(int fd)
{
    QByteArray out;
    char buffer[4096];
    // Stops when read returns 0 (end of data) or a negative value (error, or no data on a
    // non-blocking descriptor); what arrived before that is returned either way.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, n);
    }
    return out;
}

QByteArray FrameOf(TQMXProtocolstructure layout, const QByteArray& trigger, const QByteArray& body,
                   const QByteArray& sender, const QByteArray& destination, int serial,
                   int messageSerial)
{
    TQMXMessageStruc msg;
    msg.Trigger = trigger;
    msg.Body = body;
    msg.SenderNetworkId = sender;
    msg.DestinationNetworkId = destination;
    msg.SerialNumber = serial;
    msg.MessageSerial = messageSerial;
    // Same ';' delimiter as the Peer managers, both flags false and -1, so the bytes match what a
    // peer of that layout writes.
    return BuildFrame({layout, ';', false, false}, {}, msg, -1);
}

} // namespace farbidder::test
