#pragma once

#include "support/timer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <functional>
#include <map>
#include <memory>

class QTcpSocket;

namespace farbidder::hall {

struct THttpRequest {
    QByteArray Path;  // without the query, percent-encoded as received
    QByteArray Query; // after the first "?", as received
};

struct THttpAnswer {
    int Status = 200;
    QByteArray ContentType = QByteArrayLiteral("text/html; charset=utf-8");
    QByteArray Body;
};

// A small HTTP/1.1 server for the list pages: GET only, one request per connection, strict
// limits (request head 8 KiB, target 2 KiB, 64 connections, 5 s to send the request), every
// bad request answered with its status and the line closed. Runs on the event loop.
class THttpServer {
public:
    using Handler = std::function<THttpAnswer(const THttpRequest&)>;

    THttpServer(Handler handler, support::TimerFactory timers);
    ~THttpServer();
    THttpServer(const THttpServer&) = delete;
    THttpServer& operator=(const THttpServer&) = delete;

    bool Listen(const QHostAddress& address, quint16 port);
    QString ErrorString() const { return server_.errorString(); }
    // The port it listens on (the one the system chose when asked for port 0).
    quint16 Port() const { return server_.serverPort(); }
    void Close();

    static constexpr qsizetype MaxHead = 8192;
    static constexpr qsizetype MaxTarget = 2048;
    static constexpr int MaxConnections = 64;
    static constexpr std::chrono::milliseconds RequestTimeout{5000};

private:
    struct Connection {
        QTcpSocket* Socket = nullptr;
        QByteArray Head;
        std::unique_ptr<support::ITimer> Timeout;
        bool Answered = false;
    };

    void Accept();
    void Read(quintptr id);
    void Answer(Connection& connection, const THttpAnswer& answer);
    THttpAnswer Handle(const QByteArray& head) const;
    void Drop(quintptr id);

    Handler handler_;
    support::TimerFactory timers_;
    QTcpServer server_;
    std::map<quintptr, Connection> connections_;
    quintptr next_ = 0;
};

} // namespace farbidder::hall
