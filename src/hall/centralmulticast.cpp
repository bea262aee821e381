/*
 * Runs the central system's send-only multicast channel on a clock messaging component. The
 * constructor sets up the component: protocol structure, cleared ports and its own identity. It
 * also installs a hook that encrypts every outgoing frame and one that writes component errors to
 * the event log, and adds the send route for clock messages. Open binds the multicast connection
 * to the configured port and interface and registers the central's own network id as an
 * application reached through the group. The two send methods forward the announcement templates'
 * parts to the component only while open_ is set, and Close clears it.
 */
#include "hall/centralmulticast.h"

#include "hall/clockannouncement.h"
#include "protocol/gatewayroutes.h"
#include "hall/sendroutes.h"

namespace farbidder::hall {

using namespace Qt::StringLiterals;
using protocol::TClockApplicationType;

namespace {
// The component connection used for the group, in the constructor, Open and Close alike.
constexpr int kMulticastId = 0;
} // namespace

TCentralMulticast::TCentralMulticast(const TCentralConfig& config, TEventLog& log)
    : config_(config), log_(log)
{
    component_.Protocolstructure = messaging::TQMXProtocolstructure::psMarvo;
    component_.Loaded();
    component_.MasterNetworkId = config.NetworkId;
    // Every connection starts without a port. Open later sets one only on the multicast
    // connection, from the configuration.
    for (const auto& connection : component_.Connections())
        connection->NetworkPort = 0;
    component_.RegisterLocalIdentity(config.NetworkId, TClockApplicationType::VEngine);
    // Each outgoing frame is replaced by its encrypted form. component_ is declared after cipher_
    // and log_, so it is destroyed before the members its hooks use.
    component_.OnBeforeDataOut = [this](int, messaging::TQMXMessageStruc&, QByteArray& frame) {
        frame = cipher_.Encrypt(frame);
    };
    // Error texts from the component go to the event log under "central".
    component_.OnErrorlog = [this](messaging::TQMXDataDirection, const QByteArray&, int,
                                   const QByteArray& text) {
        log_.Write("central", QString::fromLatin1(text));
    };
    // The clock information goes to the own type over the group by the table; the settings do
    // too, here.
    AddSendRoute(component_, "ClockMessagesToFarbidders",
                 protocol::ClockApplicationTypeName(TClockApplicationType::VEngine),
                 component_.Connections().ConnectionById(kMulticastId)->Name());
}

TCentralMulticast::~TCentralMulticast()
{
    // The error hook is dropped before the component itself is destroyed.
    component_.OnErrorlog = nullptr;
}

bool TCentralMulticast::Open(QString& error)
{
    // Without a group there is nothing to open. open_ stays false, so both send methods quietly do
    // nothing.
    if (config_.MulticastGroup.isEmpty())
        return true;
    messaging::TQMXConnectionInfo* multicast =
        component_.Connections().ConnectionById(kMulticastId);
    // The port and interface must be on the connection before OpenConnection uses it.
    multicast->NetworkPort = config_.MulticastPort;
    multicast->NetworkInterface = config_.MulticastInterface.toLatin1();
    // On failure open_ stays false and the error names the group, port and interface.
    if (!component_.OpenConnection(kMulticastId)) {
        error = u"central cannot send to the multicast group %1 port %2 on %3"_s
                    .arg(QString::fromLatin1(config_.MulticastGroup))
                    .arg(config_.MulticastPort)
                    .arg(config_.MulticastInterface);
        return false;
    }
    // Sent to the own id, whose known application names the group.
    component_.RegisterApplication(config_.NetworkId, TClockApplicationType::VEngine,
                                   config_.NetworkId, multicast->NetworkInterface,
                                   config_.MulticastGroup, 0, 0);
    // The flag is set only after the connection opened and the group was registered.
    open_ = true;
    log_.Write("central", u"multicast group %1 port %2 on %3"_s
                              .arg(QString::fromLatin1(config_.MulticastGroup))
                              .arg(config_.MulticastPort)
                              .arg(config_.MulticastInterface));
    return true;
}

void TCentralMulticast::Close()
{
    // Closing is done even when Open never succeeded or had no group, and the flag is cleared in
    // every case.
    component_.CloseConnection(kMulticastId);
    open_ = false;
}

void TCentralMulticast::SendClockInformation(const TGatewayConfig& gateway)
{
    // The template supplies the parts in wire order, and the central's own network id is put in
    // front as the destination.
    if (IsOpen())
        hall::SendClockInformation(gateway, [this](auto&&... parts) {
            component_.SendClockInfoMulticast(config_.NetworkId, parts...);
        });
}

void TCentralMulticast::SendClockSettings(const TGatewayConfig& gateway)
{
    if (IsOpen())
        hall::SendClockSettings(gateway, [this](auto&&... parts) {
            component_.SendClockSettingsMulticast(config_.NetworkId, parts...);
        });
}

} // namespace farbidder::hall
