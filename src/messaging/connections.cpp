// Opening and closing connections, scanning, and the events of the transports.
#include "messaging/errortext.h"
#include "messaging/messagemanager.h"
#include "messaging/socketerrors.h"
#include "messaging/transports.h"
#include "messaging/uniquename.h"

namespace farbidder::messaging {

namespace {

// Prefix for the module part of ErrorText; Procedure appends the method name, e.g.
// Procedure("OpenConnection").
constexpr char kProcedure[] = "QMXMessageManager!  //  Procedure : TQMXMessageManager.";

QByteArray Procedure(const char* name)
{
    return QByteArray(kProcedure) + name;
}

} // namespace

template <typename Transport> Transport& TQMXMessageManager::TransportOf(TQMXConnectionInfo& c)
{
    // An existing transport of the requested type is reused; one of any other type is destroyed
    // when c.Transport is replaced below.
    if (auto* existing = dynamic_cast<Transport*>(c.Transport.get()))
        return *existing;
    auto made = std::make_unique<Transport>(*this, c);
    Transport& transport = *made;
    c.Transport = std::move(made);
    return transport;
}

void TQMXMessageManager::LogInternal(const QByteArray& text) const
{
    if (OnProcesseddataLog)
        OnProcesseddataLog(TQMXDataDirection::Internal, QByteArrayLiteral("INTERN"), 0, text);
}

bool TQMXMessageManager::OpenConnection(int ConnectionID)
{
    TQMXConnectionInfo* c = connections_.ConnectionById(ConnectionID);
    // An unknown id gives false without any report.
    if (!c)
        return false;
    try {
        switch (c->ConnectionType) {
        case TQMXConnectiontype::ctMultiCast:
            OpenMulticast(*c);
            break;
        case TQMXConnectiontype::ctTCPServer:
            OpenTcpServer(*c);
            break;
        case TQMXConnectiontype::ctTCPClient:
            OpenTcpClient(*c);
            break;
        case TQMXConnectiontype::ctUDPUnicast:
            OpenUdpUnicast(*c);
            break;
        case TQMXConnectiontype::ctSerial:
            OpenSerial(*c);
            break;
        }
        // Check-alive starts only after the open step returned without throwing, which for a TCP
        // client means the connect was merely started.
        if (c->CheckaliveInterval > 0)
            StartCheckAlive(*c);
        return true;
    } catch (const std::exception& e) {
        // A connection that does not open is worth a line in the log, not only a False.
        ReportError(ErrorText(e, Procedure("OpenConnection").constData()));
        return false;
    }
}

void TQMXMessageManager::OpenMulticast(TQMXConnectionInfo& c)
{
    auto& transport = TransportOf<MulticastTransport>(c);
    transport.SetInterface(c.NetworkInterface);
    // The interface is set first so that activation binds on it.
    if (!transport.Activate())
        throw EmcmanagerEXception("Can't bind multicast port " + std::to_string(c.NetworkPort));
    LogInternal(c.Name() + " -> Active = true,Networkinterface = " + c.NetworkInterface);
}

void TQMXMessageManager::OpenTcpServer(TQMXConnectionInfo& c)
{
    auto& transport = TransportOf<TcpServerTransport>(c);
    // A server already listening is left as it is.
    if (!transport.IsListening() && !transport.Listen(c.NetworkAddress, c.NetworkPort))
        throw EmcmanagerEXception("Can't listen on " + c.NetworkAddress.toStdString() + ":" +
                                  std::to_string(c.NetworkPort));
}

void TQMXMessageManager::OpenTcpClient(TQMXConnectionInfo& c)
{
    auto& transport = TransportOf<TcpClientTransport>(c);
    // A second open while a connect is pending or done starts nothing new.
    if (transport.IsConnected() || transport.IsConnecting())
        return;
    // A client made before its server was known takes the server now that it is.
    if (transport.RemoteAddress.isEmpty()) {
        transport.RemotePort = c.NetworkPort;
        if (c.NetworkAddress.isEmpty())
            return;
    }
    transport.RemoteAddress = c.NetworkAddress;
    // Nothing waits here: the connect's end arrives as an event (TcpClientConnected,
    // TcpClientConnectFailed, or the join timer), and what is sent meanwhile waits for it.
    StartJoinTimer(c);
    try {
        transport.StartConnect(c.NetworkInterface);
    } catch (const std::exception& e) {
        // A failed start is reported as bare text and not rethrown, so OpenConnection still
        // returns true.
        ReportError(QByteArray(e.what()));
    }
}

void TQMXMessageManager::TcpClientConnected(TQMXConnectionInfo& c)
{
    if (c.JoinTimer)
        c.JoinTimer->Stop();
    // The join message goes out before any held message, so the peer sees it first.
    SendInternal(c, QByteArrayLiteral("_UCI"), MasterNetworkId, MasterNetworkId);
    auto* transport = dynamic_cast<TcpClientTransport*>(c.Transport.get());
    if (!transport)
        return;
    // Held messages are written in the order TakeHeld returns them; without a TCP client transport
    // they stay held.
    for (TQMXMessageStruc& msg : transport->TakeHeld())
        WriteTcpClient(c, msg);
}

void TQMXMessageManager::TcpClientConnectFailed(const TQMXConnectionInfo& c)
{
    ReportError("Can't connect to " + c.Name() + " at address " + c.NetworkAddress + " on port " +
                QByteArray::number(c.NetworkPort) + " !");
}

void TQMXMessageManager::OpenUdpUnicast(TQMXConnectionInfo& c)
{
    auto& transport = TransportOf<UdpUnicastTransport>(c);
    if (transport.IsActive())
        return;
    // The own entry picks which server setting applies; with no own entry or no matching
    // application type the connection binds as a server.
    const TQMXNetworkInfo* own = OwnEntry();
    const TQMXConnectionServerSettingsInfo* settings = nullptr;
    for (const auto& s : c.UdpServerSettings) {
        if (own && s.ApplicationType == own->Applicationtype) {
            settings = &s;
            break;
        }
    }
    if (!settings || settings->IsServer) {
        // A server's bind failure throws and so makes OpenConnection report and return false; a
        // client's does not.
        if (!transport.Bind(c.NetworkInterface, c.NetworkPort))
            throw EmcmanagerEXception("Can't bind UDP port " + std::to_string(c.NetworkPort));
        return;
    }
    // A client takes the first free port of its range; with none free it stays unbound.
    for (int port = settings->MinLocalport; port <= settings->maxlocalport; ++port) {
        if (transport.Bind(c.NetworkInterface, port))
            return;
    }
}

void TQMXMessageManager::OpenSerial(TQMXConnectionInfo& c)
{
    auto& transport = TransportOf<SerialTransport>(c);
    if (transport.IsOpen())
        return;
    transport.Open(c.Comport, c.Baud);
    // A single CR is written right after opening the port.
    transport.Write(QByteArray(1, wire::CR));
}

bool TQMXMessageManager::CloseConnection(int ConnectionID)
{
    TQMXConnectionInfo* c = connections_.ConnectionById(ConnectionID);
    if (!c)
        return false;
    try {
        // The transport closes first because its UDP branch still reads RemoteHosts to leave
        // joined hosts; the peers are cleared only at the end.
        CloseTransport(*c);
        // Nobody waits for a join answer, watches peers or resends on a closed connection.
        if (c->JoinTimer)
            c->JoinTimer->Stop();
        if (c->CheckAliveTimer)
            c->CheckAliveTimer->Stop();
        // Every message queue forgets this connection, so nothing queued for it is resent.
        for (const auto& group : *groups_) {
            for (const auto& message : group->Messages) {
                if (message->Queue)
                    message->Queue->RemoveConnection(ConnectionID);
            }
        }
        c->ClearPeers();
        return true;
    } catch (const std::exception& e) {
        ReportError(ErrorText(e, Procedure("CloseConnection").constData()));
        return false;
    }
}

void TQMXMessageManager::CloseTransport(TQMXConnectionInfo& c)
{
    // Dispatches on the transport's dynamic type; a connection never opened has no transport and
    // nothing happens.
    if (auto* multicast = dynamic_cast<MulticastTransport*>(c.Transport.get())) {
        multicast->Deactivate();
        LogInternal(c.Name() + " -> Active = false");
    } else if (auto* server = dynamic_cast<TcpServerTransport*>(c.Transport.get())) {
        server->StopListening();
    } else if (auto* client = dynamic_cast<TcpClientTransport*>(c.Transport.get())) {
        client->Disconnect();
    } else if (auto* udp = dynamic_cast<UdpUnicastTransport*>(c.Transport.get())) {
        // Leaves go out while the socket is still active, before Deactivate; Joined is cleared so
        // a host is not left twice.
        for (const auto& host : c.RemoteHosts.Snapshot()) {
            if (host->Joined && !host->Gone) {
                LeaveRemoteHost(c, host->RemoteHostNetworkID);
                host->Joined = false;
            }
        }
        udp->Deactivate();
    } else if (auto* serial = dynamic_cast<SerialTransport*>(c.Transport.get())) {
        serial->Close();
    }
}

void TQMXMessageManager::StartScanning()
{
    try {
        const TQMXapptypeInfo* own = OwnApplicationType();
        for (int i = 0; i < connections_.Count(); ++i) {
            const TQMXConnectionInfo* c = connections_.getConnectionInfo(i);
            // Non-TCP connections always open; TCP ones only when the own application type exists
            // and activates that connection's name.
            const bool tcp = c->ConnectionType == TQMXConnectiontype::ctTCPClient ||
                             c->ConnectionType == TQMXConnectiontype::ctTCPServer;
            // OpenConnection catches its own failures, so one connection that fails does not stop
            // the loop.
            if (!tcp || (own && own->Activates(c->Name())))
                OpenConnection(c->ConnectionID);
        }
    } catch (const std::exception& e) {
        ReportError(ErrorText(e, Procedure("StartScanning").constData()));
    }
}

void TQMXMessageManager::StopScanning()
{
    try {
        // Closes from the last connection to the first.
        for (int i = connections_.Count() - 1; i >= 0; --i)
            CloseConnection(connections_.getConnectionInfo(i)->ConnectionID);
    } catch (const std::exception& e) {
        ReportError(ErrorText(e, Procedure("StopScanning").constData()));
    }
}

void TQMXMessageManager::SetLocalAddress(const QByteArray& address)
{
    // Setting the same address again neither touches connections nor rescans.
    if (address == localAddress_)
        return;
    localAddress_ = address;
    for (const auto& c : connections_)
        c->NetworkInterface = address;
    if (!address.isEmpty())
        StartScanning();
}

void TQMXMessageManager::ClientAccepted(TQMXConnectionInfo& connection, int client,
                                        const QByteArray& address, int port)
{
    TQMXClientConnectionInfo& accepted = connection.AcceptedClients.Add();
    accepted.ClientConnectionID = client;
    accepted.Networkaddress = address;
    accepted.NetworkPort = port;
    accepted.NetworkID = address + '_' + QByteArray::number(port);
}

void TQMXMessageManager::ClientGone(TQMXConnectionInfo& connection, int client,
                                    const QByteArray& address, int port)
{
    // Everything the line's join made goes with it: its peers, its joined hosts and the known
    // application it added, unless another line still speaks for that identity.
    TQMXClientConnectionInfo* line = connection.AcceptedClients.ByNumber(client);
    // Read before Remove, since the line's data is gone afterwards.
    const QByteArray identity = line ? line->JoinedAs : QByteArray();
    const bool addedApplication = line && line->JoinAddedApplication;
    connection.AcceptedClients.Remove(line);
    // Repeats until Remove reports nothing removed, so every host at that address and port goes,
    // not only the first.
    while (connection.RemoteHosts.Remove(connection.RemoteHosts.ByAddressAndPort(address, port))) {
    }
    for (const auto& local : connection.ClientConnections) {
        auto& joined = local->JoinedRemoteHosts;
        while (joined.Remove(joined.ByAddressAndPort(address, port))) {
        }
    }
    if (!addedApplication)
        return;
    // Another line joined under the same name (SameName) takes over the application, which then
    // stays in the own entry.
    for (const auto& other : connection.AcceptedClients) {
        if (SameName(other->JoinedAs, identity)) {
            other->JoinAddedApplication = true;
            return;
        }
    }
    if (TQMXNetworkInfo* own = OwnEntry())
        own->RemoveApplication(identity);
}

void TQMXMessageManager::RaiseSocketError(int code) const
{
    const QByteArray text = SocketErrorText(code);
    // Codes without text raise no event.
    if (OnSocketError && !text.isEmpty())
        OnSocketError(text);
}

} // namespace farbidder::messaging
