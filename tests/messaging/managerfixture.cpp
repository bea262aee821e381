/*
 * Sets up RecordingManager, a message manager in the plain layout with ';' as delimiter. It has
 * two messages whose triggers differ only by case and three connections: multicast id 0 on port
 * 8002, unicast id 1 on 8001 and TCP client id 2 on 8527. Hooks append every error, raw and
 * processed log to logs, and every triggered message to delivered. LastLogOf and CountOf then look
 * lines up by hook name.
 */
#include "managerfixture.h"

namespace farbidder::test {

using namespace messaging;

RecordingManager::RecordingManager()
{
    manager.Protocolstructure = TQMXProtocolstructure::psMarvo;
    manager.SetMessageDelimiter(';');

    login = &manager.AddMessageGroup("Clock").Messages.Add("ClockLogin");
    login->Trigger = "Li";
    for (const char* part : {"ClusterID", "OwnIPAddress", "IsForwarded"})
        login->messageparts.Add(part);
    loginUpper = &manager.AddMessageGroup("Buyer").Messages.Add("BuyerLogin");
    loginUpper->Trigger = "LI";
    loginUpper->messageparts.Add("BuyerId");

    // Adds a connection and returns its address, so the fixture keeps a pointer to each.
    const auto connection = [this](TQMXConnectiontype type, int id, int port) {
        TQMXConnectionInfo& c = manager.Connections().Add();
        c.ConnectionType = type;
        c.ConnectionID = id;
        c.NetworkPort = port;
        return &c;
    };
    multicast = connection(TQMXConnectiontype::ctMultiCast, 0, 8002);
    unicast = connection(TQMXConnectiontype::ctUDPUnicast, 1, 8001);
    tcp = connection(TQMXConnectiontype::ctTCPClient, 2, 8527);

    const auto recorder = [this](const char* hook) {
        // The hook name is a string literal, so the captured pointer outlives every handler.
        return [this, hook](TQMXDataDirection d, const QByteArray& a, int p, const QByteArray& t) {
            logs.append({hook, d, a, p, t});
        };
    };
    manager.OnErrorlog = recorder("error");
    manager.OnRawdataLog = recorder("raw");
    manager.OnProcesseddataLog = recorder("processed");

    for (TQMXMessagesCollectionItem* message : {login, loginUpper}) {
        message->Ontrigger = [this](int, const QByteArray&, const QByteArray&,
                                    TQMXMessagePartsCollection& parts, const QByteArray& trigger,
                                    const QByteArray&, int) {
            QByteArrayList values;
            for (const auto& part : parts)
                values.append(part->Value);
            // For example, parts "A", "B" and "" on trigger Li give "Li:A|B|".
            delivered.append(trigger + ':' + values.join('|'));
        };
    }
}

QByteArrayView RecordingManager::LastLogOf(const char* hook) const
{
    // Walks from the newest line back and returns an empty view if the hook never logged. The view
    // points into logs, so it is only good until logs changes.
    for (auto it = logs.crbegin(); it != logs.crend(); ++it) {
        if (it->hook == hook)
            return it->text;
    }
    return {};
}

int RecordingManager::CountOf(const char* hook) const
{
    return static_cast<int>(std::count_if(logs.begin(), logs.end(),
                                          [hook](const LogLine& l) { return l.hook == hook; }));
}

} // namespace farbidder::test
