#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <functional>

class QTcpSocket;

namespace farbidder::hall {

// The admin commands over TCP, for a test or a script that drives the hall while a client runs:
// one command a line (UTF-8, ended by LF), and one line back for each, the lines of a listing
// joined by " | ". At most eight connections; a line longer than 4 KiB, or an HTTP request
// line, is answered with an error and the connection closed.
class TAdminServer {
public:
    using Handler = std::function<QString(const QString& line)>;

    explicit TAdminServer(Handler handler);
    ~TAdminServer();
    TAdminServer(const TAdminServer&) = delete;
    TAdminServer& operator=(const TAdminServer&) = delete;

    bool Listen(const QHostAddress& address, quint16 port);
    QString ErrorString() const { return server_.errorString(); }
    void Close();

    static constexpr qsizetype MaxLine = 4096;
    static constexpr int MaxConnections = 8;

private:
    void Accept();
    void Read(QTcpSocket* socket);
    static void Drop(QTcpSocket* socket);

    Handler handler_;
    QTcpServer server_;
    int connections_ = 0;
};

} // namespace farbidder::hall
