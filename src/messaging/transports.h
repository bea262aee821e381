#pragma once

#include "messaging/inputcutter.h"
#include "messaging/messagingtypes.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QObject>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace farbidder::messaging {

class TQMXMessageManager;
class TQMXConnectionInfo;

// The socket or serial port of one connection. Transports only move bytes: they hand what
// arrives to the manager's input handlers and write what the manager gives them.
class TQMXTransport : public QObject {
public:
    TQMXTransport(TQMXMessageManager& manager, TQMXConnectionInfo& connection);

protected:
    TQMXMessageManager& manager_;
    TQMXConnectionInfo& connection_;
};

// Text form of an address as peers and the routing data write it (IPv4 without the mapped
// IPv6 prefix that a dual-stack socket reports).
QByteArray AddressText(const QHostAddress& address);

// The serial device of a port number: FARBIDDER_SERIAL_DEVICE_<n> when set, else the n-th
// standard port (/dev/ttyS<n-1>).
QString SerialDeviceFor(int comport);

class MulticastTransport final : public TQMXTransport {
public:
    MulticastTransport(TQMXMessageManager& manager, TQMXConnectionInfo& connection);
    bool IsActive() const;
    // Binds the connection's port (shared with other programs on the machine).
    bool Activate();
    void Deactivate();
    // The interface that carries the groups; an empty address leaves the system's choice.
    void SetInterface(const QByteArray& address);
    bool Join(const QByteArray& group);
    bool Leave(const QByteArray& group);
    bool SendDatagram(const QByteArray& frame, const QByteArray& group);

private:
    void ReadAll();
    QUdpSocket socket_;
    QNetworkInterface interface_;
};

class UdpUnicastTransport final : public TQMXTransport {
public:
    UdpUnicastTransport(TQMXMessageManager& manager, TQMXConnectionInfo& connection);
    bool IsActive() const;
    bool Bind(const QByteArray& address, int port);
    void Deactivate();
    bool SendDatagram(const QByteArray& frame, const QByteArray& address, int port);

private:
    void ReadAll();
    QUdpSocket socket_;
};

class TcpClientTransport final : public TQMXTransport {
public:
    TcpClientTransport(TQMXMessageManager& manager, TQMXConnectionInfo& connection);
    // The server's port is the connection's at the first opening; its address is taken again
    // at each connect.
    QByteArray RemoteAddress;
    int RemotePort = 0;

    bool IsConnected() const;
    bool IsConnecting() const;
    // From the local address when one is given, so a peer sees which of our addresses calls.
    // Nothing waits: the manager hears of the connect's end (TcpClientConnected,
    // TcpClientConnectFailed).
    void StartConnect(const QByteArray& localAddress);
    bool Write(const QByteArray& bytes);
    // Ends the line or the attempt; messages held for the connect are dropped.
    void Disconnect();
    QTcpSocket& Socket() { return socket_; }
    // Taken once per connect: every frame written carries it.
    const QByteArray& LocalAddress() const { return localAddress_; }

    // Messages sent while the connect is under way leave, in order, once it is made; false when
    // the queue is full (the message is dropped).
    bool Hold(const TQMXMessageStruc& msg);
    std::vector<TQMXMessageStruc> TakeHeld() { return std::exchange(held_, {}); }

private:
    void ReadAll();
    QTcpSocket socket_;
    LineAssembler lines_;
    QByteArray localAddress_;
    std::vector<TQMXMessageStruc> held_;
    bool connecting_ = false;
};

class TcpServerTransport final : public TQMXTransport {
public:
    TcpServerTransport(TQMXMessageManager& manager, TQMXConnectionInfo& connection);
    bool IsListening() const { return server_.isListening(); }
    bool Listen(const QByteArray& address, int port);
    // Also drops the accepted clients: nothing could address them once the peer lists are gone.
    void StopListening();
    bool Write(int client, const QByteArray& bytes);
    void DisconnectClient(int client);
    const QByteArray& LocalAddress() const { return localAddress_; }

private:
    struct Client {
        QTcpSocket* socket = nullptr;
        LineAssembler lines;
        StreamInput pending;
        QByteArray address;
        int port = 0;
    };
    void Accept();
    // Takes at most `most` bytes now (all of them when negative); the rest on a later turn of
    // the event loop.
    void ReadClient(int number, qint64 most);
    void ClientGone(int number);

    QTcpServer server_;
    QByteArray localAddress_;
    // Shared so that a client dropped by a handler survives the read that is delivering its input.
    std::map<int, std::shared_ptr<Client>> clients_;
};

class SerialTransport final : public TQMXTransport {
public:
    SerialTransport(TQMXMessageManager& manager, TQMXConnectionInfo& connection);
    bool IsOpen() const { return port_.isOpen(); }
    // Throws with the system's reason when the port does not open.
    void Open(int comport, int baud);
    void Close() { port_.close(); }
    bool Write(const QByteArray& bytes);

private:
    QSerialPort port_;
};

} // namespace farbidder::messaging
