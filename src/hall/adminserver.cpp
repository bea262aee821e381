/*
 * Serves the admin commands on a TCP port. Accept counts each connection and wires its reads to
 * Read, which cuts the input into lines, refuses over-long and HTTP lines, and passes every other
 * line to the handler. Close shuts the listener and drops every socket still open.
 */
#include "hall/adminserver.h"

#include <QRegularExpression>
#include <QTcpSocket>

namespace farbidder::hall {

using namespace Qt::StringLiterals;

namespace {

QByteArray OneLine(const QString& result)
{
    QStringList lines = result.split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    // Lines are trimmed and blank ones dropped: "a\n  b\n" goes out as "a | b" followed by LF.
    return lines.join(u" | "_s).toUtf8() + '\n';
}

// A request line ("POST /admin HTTP/1.1"): no command looks like one, and a web page the buyer
// opens can make his browser send it to any loopback port.
bool LooksLikeHttp(const QByteArray& line)
{
    static const QRegularExpression requestLine(u"^[A-Za-z]+ \\S+ HTTP/\\d(\\.\\d)?$"_s);
    return requestLine.match(QString::fromLatin1(line)).hasMatch();
}

} // namespace

TAdminServer::TAdminServer(Handler handler) : handler_(std::move(handler))
{
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { Accept(); });
}

TAdminServer::~TAdminServer()
{
    Close();
}

bool TAdminServer::Listen(const QHostAddress& address, quint16 port)
{
    return server_.listen(address, port);
}

void TAdminServer::Close()
{
    server_.close();
    // Accepted sockets are children of the server, so this finds every open connection.
    for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>())
        Drop(socket);
    // Drop cut their signals, so no disconnected handler will count these connections down.
    connections_ = 0;
}

void TAdminServer::Drop(QTcpSocket* socket)
{
    // Signals are cut first so that the abort does not run the disconnected handler, which would
    // count down and delete a second time.
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}

void TAdminServer::Accept()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // A refused connection is never counted; it gets the notice and is deleted once it has
        // disconnected.
        if (connections_ >= MaxConnections) {
            socket->write("too many admin connections\n");
            socket->disconnectFromHost();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        ++connections_;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Read(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            --connections_;
            socket->disconnect();
            socket->deleteLater();
        });
    }
}

void TAdminServer::Read(QTcpSocket* socket)
{
    // More than MaxLine bytes without an LF also enters the loop; the read then returns no LF and
    // the line is refused.
    while (socket->canReadLine() || socket->bytesAvailable() > MaxLine) {
        const QByteArray raw = socket->readLine(MaxLine + 1);
        if (!raw.endsWith('\n')) {
            socket->write("line longer than 4096 bytes\n");
            socket->disconnectFromHost();
            return;
        }
        // Trimmed so the CR and LF that end a request line do not stop the match.
        if (LooksLikeHttp(raw.trimmed())) {
            // Nothing after it runs either: its headers and body are the page's, not ours.
            socket->write("an HTTP request is no admin command\n");
            socket->disconnectFromHost();
            return;
        }
        const QString line = QString::fromUtf8(raw).trimmed();
        // Blank lines get no answer.
        if (line.isEmpty())
            continue;
        socket->write(OneLine(handler_(line)));
        // The command may have closed this very server.
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
    }
}

} // namespace farbidder::hall
