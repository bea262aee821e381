/*
 * Wraps Qt sockets and the serial port, one transport per connection kind, each tied to the
 * manager and connection it was built with. Input flows from Qt signals into the manager's data-in
 * methods: datagrams whole, TCP input as complete lines, serial input as raw chunks. The manager's
 * writers call Write or SendDatagram on the way out. Socket errors become codes through
 * SocketErrorCode and are raised on the manager, and the TCP client holds messages while its
 * connect runs, then tells the manager whether it succeeded.
 */
#include "messaging/transports.h"

#include "messaging/messagemanager.h"
#include "messaging/socketerrors.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTimer>

#ifdef __linux__
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace farbidder::messaging {

namespace {

// Used by SetBuffers as both the receive and send buffer size.
constexpr int kSocketBufferSize = 32768;
// Applied to multicast sends in Activate.
constexpr int kMulticastTtl = 25;
// A peer that stops reading must not make us buffer without end; beyond this it is dropped.
constexpr qint64 kMaxUnsentBytes = 4 * 1024 * 1024;
// What one turn of the event loop takes from a TCP socket: a line that floods leaves the rest for
// the next turn, so timers and the other lines are served in between.
constexpr qint64 kReadSlice = 16 * 1024;
// Messages a TCP client holds while its connect is under way (a connect lasts at most the join
// time-out); beyond this they are dropped and said so.
constexpr size_t kMaxHeldMessages = 1000;

QNetworkInterface InterfaceOf(const QByteArray& address)
{
    const QHostAddress ip(QString::fromLatin1(address));
    for (const QNetworkInterface& candidate : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : candidate.addressEntries()) {
            if (entry.ip() == ip || ip.isInSubnet(entry.ip(), entry.prefixLength()))
                return candidate;
        }
    }
    return {};
}

void SetBuffers(QAbstractSocket& socket)
{
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kSocketBufferSize);
    socket.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSocketBufferSize);
}

// Text that does not parse yields a null address.
QHostAddress HostAddress(const QByteArray& text)
{
    return QHostAddress(QString::fromLatin1(text));
}

} // namespace

QByteArray AddressText(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return (isV4 ? QHostAddress(v4) : address).toString().toLatin1();
}

// FARBIDDER_SERIAL_DEVICE_<n> in the environment names the device for com port n; otherwise ports
// count from 1, so com port 1 opens /dev/ttyS0.
QString SerialDeviceFor(int comport)
{
    const QByteArray own = qgetenv("FARBIDDER_SERIAL_DEVICE_" + QByteArray::number(comport));
    if (!own.isEmpty())
        return QString::fromLocal8Bit(own);
    return QStringLiteral("/dev/ttyS%1").arg(comport - 1);
}

// Only references are kept: a transport must not outlive its manager or connection.
TQMXTransport::TQMXTransport(TQMXMessageManager& manager, TQMXConnectionInfo& connection)
    : manager_(manager), connection_(connection)
{
}

// ---- multicast ----

MulticastTransport::MulticastTransport(TQMXMessageManager& manager, TQMXConnectionInfo& connection)
    : TQMXTransport(manager, connection)
{
    connect(&socket_, &QUdpSocket::readyRead, this, &MulticastTransport::ReadAll);
}

bool MulticastTransport::IsActive() const
{
    return socket_.state() == QAbstractSocket::BoundState;
}

bool MulticastTransport::Activate()
{
    // A second call while bound does nothing. Loopback is on below so programs on this machine
    // sharing the port receive what is sent.
    if (IsActive())
        return true;
    // Several programs of the hall share the port on one machine.
    if (!socket_.bind(QHostAddress::AnyIPv4, static_cast<quint16>(connection_.NetworkPort),
                      QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        return false;
    SetBuffers(socket_);
    socket_.setSocketOption(QAbstractSocket::MulticastTtlOption, kMulticastTtl);
    socket_.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
#ifdef __linux__
    // Only the groups this connection joined, not every group some program on the machine
    // joined on the same port.
    const int off = 0;
    setsockopt(static_cast<int>(socket_.socketDescriptor()), IPPROTO_IP, IP_MULTICAST_ALL, &off,
               sizeof off);
#endif
    // An interface chosen before activation is applied here.
    if (interface_.isValid())
        socket_.setMulticastInterface(interface_);
    return true;
}

void MulticastTransport::Deactivate()
{
    socket_.close();
}

void MulticastTransport::SetInterface(const QByteArray& address)
{
    // An empty address keeps the current interface; an unknown one makes it invalid, so later
    // joins and sends use the default.
    if (address.isEmpty())
        return;
    interface_ = InterfaceOf(address);
    if (interface_.isValid() && IsActive())
        socket_.setMulticastInterface(interface_);
}

bool MulticastTransport::Join(const QByteArray& group)
{
    return interface_.isValid() ? socket_.joinMulticastGroup(HostAddress(group), interface_)
                                : socket_.joinMulticastGroup(HostAddress(group));
}

bool MulticastTransport::Leave(const QByteArray& group)
{
    return interface_.isValid() ? socket_.leaveMulticastGroup(HostAddress(group), interface_)
                                : socket_.leaveMulticastGroup(HostAddress(group));
}

bool MulticastTransport::SendDatagram(const QByteArray& frame, const QByteArray& group)
{
    // Sends to the connection's own port, the one bound in Activate; true only when the whole
    // frame was accepted.
    return socket_.writeDatagram(frame, HostAddress(group),
                                 static_cast<quint16>(connection_.NetworkPort)) == frame.size();
}

void MulticastTransport::ReadAll()
{
    // Each readyRead drains every queued datagram, passing the sender's address in AddressText
    // form.
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_.receiveDatagram();
        manager_.MulticastDataIn(connection_, datagram.data(),
                                 AddressText(datagram.senderAddress()), datagram.senderPort());
    }
}

// ---- UDP unicast ----

UdpUnicastTransport::UdpUnicastTransport(TQMXMessageManager& manager,
                                         TQMXConnectionInfo& connection)
    : TQMXTransport(manager, connection)
{
    connect(&socket_, &QUdpSocket::readyRead, this, &UdpUnicastTransport::ReadAll);
    connect(&socket_, &QUdpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // Raised for every error; unmapped ones arrive as 0.
        manager_.RaiseSocketError(SocketErrorCode(e));
    });
}

bool UdpUnicastTransport::IsActive() const
{
    return socket_.state() == QAbstractSocket::BoundState;
}

bool UdpUnicastTransport::Bind(const QByteArray& address, int port)
{
    const QHostAddress local =
        address.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : HostAddress(address);
    // DontShareAddress keeps the port to this socket alone; an empty address binds every IPv4
    // interface.
    if (!socket_.bind(local, static_cast<quint16>(port), QUdpSocket::DontShareAddress))
        return false;
    SetBuffers(socket_);
    return true;
}

void UdpUnicastTransport::Deactivate()
{
    socket_.close();
}

bool UdpUnicastTransport::SendDatagram(const QByteArray& frame, const QByteArray& address, int port)
{
    // Writing on an unbound socket would bind it to a port of the system's choice, and the
    // connection could then never open on its own port again.
    if (!IsActive())
        return false;
    return socket_.writeDatagram(frame, HostAddress(address), static_cast<quint16>(port)) ==
           frame.size();
}

void UdpUnicastTransport::ReadAll()
{
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_.receiveDatagram();
        manager_.UDPDataIn(connection_, datagram.data(), AddressText(datagram.senderAddress()),
                           datagram.senderPort());
    }
}

// ---- TCP client ----

TcpClientTransport::TcpClientTransport(TQMXMessageManager& manager, TQMXConnectionInfo& connection)
    : TQMXTransport(manager, connection), RemoteAddress(connection.NetworkAddress),
      RemotePort(connection.NetworkPort)
{
    connect(&socket_, &QTcpSocket::readyRead, this, &TcpClientTransport::ReadAll);
    connect(&socket_, &QTcpSocket::connected, this, [this] {
        connecting_ = false;
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        SetBuffers(socket_);
        // Recorded here so LocalAddress gives the address of the line just made.
        localAddress_ = AddressText(socket_.localAddress());
        manager_.TcpClientConnected(connection_);
    });
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        manager_.RaiseSocketError(SocketErrorCode(e));
        // std::exchange reads and clears the flag at once, so a failure during a connect drops the
        // held messages and reports the failed connect once; errors on an established line only
        // raise the code.
        if (!std::exchange(connecting_, false))
            return;
        held_.clear();
        manager_.TcpClientConnectFailed(connection_);
    });
}

bool TcpClientTransport::IsConnected() const
{
    return socket_.state() == QAbstractSocket::ConnectedState;
}

bool TcpClientTransport::IsConnecting() const
{
    return socket_.state() == QAbstractSocket::HostLookupState ||
           socket_.state() == QAbstractSocket::ConnectingState;
}

void TcpClientTransport::StartConnect(const QByteArray& localAddress)
{
    // The old line is aborted, and the assembler and PendingInput are reset so a partial line from
    // it is not joined to the new one. A failed bind is not checked; the connect goes ahead.
    Disconnect();
    lines_ = LineAssembler();
    connection_.PendingInput.Clear();
    if (!localAddress.isEmpty())
        socket_.bind(HostAddress(localAddress));
    connecting_ = true;
    socket_.connectToHost(QString::fromLatin1(RemoteAddress), static_cast<quint16>(RemotePort));
}

bool TcpClientTransport::Hold(const TQMXMessageStruc& msg)
{
    // The caller reports the message refused here.
    if (held_.size() >= kMaxHeldMessages)
        return false;
    held_.push_back(msg);
    return true;
}

bool TcpClientTransport::Write(const QByteArray& bytes)
{
    // A short write returns false without flushing.
    if (socket_.write(bytes) != bytes.size())
        return false;
    // Each frame leaves at once instead of waiting for the next turn of the event loop.
    socket_.flush();
    return true;
}

void TcpClientTransport::Disconnect()
{
    connecting_ = false;
    // StartConnect calls this too, so each new connect begins with nothing held.
    held_.clear();
    socket_.abort();
}

void TcpClientTransport::ReadAll()
{
    const QByteArray bytes = socket_.read(kReadSlice);
    // Feed calls the handler per complete line and returns false when a line without CR outgrew
    // kMaxPendingInput. With 40 KiB waiting, three turns take 16, 16 and 8 KiB.
    if (!lines_.Feed(bytes, [this](QByteArray& line) {
            manager_.TCPClientDataIn(connection_, std::move(line));
        }))
        manager_.ReportError("Line without CR longer than " + QByteArray::number(kMaxPendingInput) +
                             " bytes dropped from " + connection_.Name());
    if (socket_.bytesAvailable() > 0)
        QTimer::singleShot(0, this, &TcpClientTransport::ReadAll);
}

// ---- TCP server ----

TcpServerTransport::TcpServerTransport(TQMXMessageManager& manager, TQMXConnectionInfo& connection)
    : TQMXTransport(manager, connection)
{
    connect(&server_, &QTcpServer::newConnection, this, &TcpServerTransport::Accept);
    connect(&server_, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError e) {
        manager_.RaiseSocketError(SocketErrorCode(e));
    });
}

bool TcpServerTransport::Listen(const QByteArray& address, int port)
{
    const QHostAddress local =
        address.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : HostAddress(address);
    // On success LocalAddress gives the address actually bound; on failure the server's own error
    // is raised as a code.
    if (server_.listen(local, static_cast<quint16>(port))) {
        localAddress_ = AddressText(server_.serverAddress());
        return true;
    }
    manager_.RaiseSocketError(SocketErrorCode(server_.serverError()));
    return false;
}

void TcpServerTransport::StopListening()
{
    server_.close();
    // The map is emptied first and each socket's signals to this transport are cut, so no read or
    // ClientGone runs for these clients and the manager is not told of them; deleteLater defers
    // deletion to the event loop.
    auto clients = std::move(clients_);
    clients_.clear();
    for (auto& [number, client] : clients) {
        client->socket->disconnect(this);
        client->socket->abort();
        client->socket->deleteLater();
    }
}

void TcpServerTransport::Accept()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // The descriptor becomes the client's number, the key later reads, writes and ClientGone
        // use.
        const int number = static_cast<int>(socket->socketDescriptor());
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        SetBuffers(*socket);
        auto client = std::make_shared<Client>();
        client->socket = socket;
        client->address = AddressText(socket->peerAddress());
        client->port = socket->peerPort();
        // Copied before the client is moved into the map.
        const QByteArray address = client->address;
        const int port = client->port;
        clients_[number] = std::move(client);
        connect(socket, &QTcpSocket::readyRead, this,
                [this, number] { ReadClient(number, kReadSlice); });
        connect(socket, &QTcpSocket::disconnected, this, [this, number] { ClientGone(number); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            manager_.RaiseSocketError(SocketErrorCode(e));
        });
        manager_.ClientAccepted(connection_, number, address, port);
    }
}

void TcpServerTransport::ReadClient(int number, qint64 most)
{
    const auto it = clients_.find(number);
    if (it == clients_.end())
        return;
    // The copy keeps the client alive if a handler removes it from the map; most below 0 reads
    // everything waiting.
    const std::shared_ptr<Client> client = it->second;
    const QByteArray bytes = most < 0 ? client->socket->readAll() : client->socket->read(most);
    // The handlers may drop this very client; the rest of its input is then not delivered.
    const bool ok = client->lines.Feed(bytes, [&](QByteArray& line) {
        if (clients_.count(number))
            manager_.TCPServerDataIn(connection_, client->pending, std::move(line), client->address,
                                     client->port);
    });
    if (!ok)
        manager_.ReportError("Line without CR longer than " + QByteArray::number(kMaxPendingInput) +
                             " bytes dropped from " + client->address + ":" +
                             QByteArray::number(client->port));
    // Leftover bytes are read on a later turn, only while the client is still in the map.
    if (clients_.count(number) && client->socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, [this, number] { ReadClient(number, kReadSlice); });
}

void TcpServerTransport::ClientGone(int number)
{
    // What the client sent before it went is taken first.
    ReadClient(number, -1);
    // Removed before the manager is told, so the manager sees a client already gone from the map.
    const auto it = clients_.find(number);
    if (it == clients_.end())
        return;
    const std::shared_ptr<Client> client = std::move(it->second);
    clients_.erase(it);
    client->socket->deleteLater();
    manager_.ClientGone(connection_, number, client->address, client->port);
}

bool TcpServerTransport::Write(int number, const QByteArray& bytes)
{
    const auto it = clients_.find(number);
    if (it == clients_.end())
        return false;
    QTcpSocket& socket = *it->second->socket;
    // Checked before writing: a client already more than kMaxUnsentBytes behind is aborted and
    // this frame is refused.
    if (socket.bytesToWrite() > kMaxUnsentBytes) {
        manager_.ReportError("Client " + it->second->address + ":" +
                             QByteArray::number(it->second->port) +
                             " dropped: it no longer reads what we send");
        socket.abort();
        return false;
    }
    if (socket.write(bytes) != bytes.size())
        return false;
    socket.flush();
    return true;
}

void TcpServerTransport::DisconnectClient(int number)
{
    const auto it = clients_.find(number);
    // A graceful close: pending output is written first, and the client leaves the map when the
    // disconnected signal reaches ClientGone.
    if (it != clients_.end())
        it->second->socket->disconnectFromHost();
}

// ---- serial ----

SerialTransport::SerialTransport(TQMXMessageManager& manager, TQMXConnectionInfo& connection)
    : TQMXTransport(manager, connection)
{
    // Input goes to the manager in raw chunks as they arrive; no line assembly happens here.
    connect(&port_, &QSerialPort::readyRead, this,
            [this] { manager_.TriggerAvail(connection_, port_.readAll()); });
}

void SerialTransport::Open(int comport, int baud)
{
    port_.setPortName(SerialDeviceFor(comport));
    // Failure to open throws with the port's name and error; a baud of 0 or less keeps the port's
    // current rate.
    if (!port_.open(QIODevice::ReadWrite))
        throw EmcmanagerEXception("Can't open serial port " + port_.portName().toStdString() +
                                  ": " + port_.errorString().toStdString());
    if (baud > 0)
        port_.setBaudRate(baud);
}

bool SerialTransport::Write(const QByteArray& bytes)
{
    // True only when the whole buffer was accepted.
    return port_.write(bytes) == bytes.size();
}

} // namespace farbidder::messaging
