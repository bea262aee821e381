/*
 * Serves plain GET requests over TCP for one handler. Each accepted socket gets an id in
 * connections_ and a timer of its own. Read collects the request head up to MaxHead bytes, Handle
 * checks the request line and headers and passes the path and query to the handler, and Answer
 * writes one response with "Connection: close". The timer first limits how long a request may
 * take, answering 408; after the answer, it limits how long the peer may take to go, and then Drop
 * removes the connection.
 */
#include "hall/httpserver.h"

#include <QTcpSocket>
#include <QTimer>

namespace farbidder::hall {

namespace {

QByteArray ReasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    // Unlisted statuses get the reason "Error".
    default:
        return "Error";
    }
}

THttpAnswer Refusal(int status)
{
    THttpAnswer answer;
    answer.Status = status;
    answer.ContentType = "text/plain; charset=utf-8";
    // Example: 404 gives the body "404 Not Found\n".
    answer.Body = QByteArray::number(status) + ' ' + ReasonOf(status) + '\n';
    return answer;
}

// A method or header name: letters, digits and the marks HTTP allows ("X_Trace2", "If-Match").
bool IsToken(QByteArrayView text)
{
    static constexpr QByteArrayView kMarks("!#$%&'*+-.^_`|~");
    // An empty name is not a token.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               kMarks.contains(c);
    });
}

} // namespace

THttpServer::THttpServer(Handler handler, support::TimerFactory timers)
    : handler_(std::move(handler)), timers_(std::move(timers))
{
    server_.setMaxPendingConnections(MaxConnections);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { Accept(); });
}

THttpServer::~THttpServer()
{
    Close();
}

bool THttpServer::Listen(const QHostAddress& address, quint16 port)
{
    return server_.listen(address, port);
}

void THttpServer::Close()
{
    server_.close();
    // Drop erases the entry it is given, so the loop ends once every connection is gone.
    while (!connections_.empty())
        Drop(connections_.begin()->first);
}

void THttpServer::Accept()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // Past MaxConnections, a fixed 503 is written and the socket is closed and deleted on
        // disconnect; it never enters connections_.
        if (connections_.size() >= static_cast<size_t>(MaxConnections)) {
            socket->write("HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\n"
                          "Content-Length: 0\r\n\r\n");
            socket->disconnectFromHost();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        // Ids only grow, so a callback for a dropped connection finds no entry and does nothing.
        const quintptr id = next_++;
        Connection& connection = connections_[id];
        connection.Socket = socket;
        // Qt would otherwise keep whatever a peer sends after its request.
        socket->setReadBufferSize(MaxHead + 1);
        connection.Timeout = timers_();
        connection.Timeout->OnTimeout = [this, id] {
            const auto it = connections_.find(id);
            if (it == connections_.end())
                return;
            // Stopped here; Answer starts it again, so an unanswered peer gets a 408 and then one
            // more period to go.
            it->second.Timeout->Stop();
            if (!it->second.Answered)
                Answer(it->second, Refusal(408));
            else // not from inside the timer that is about to go with the connection
                QTimer::singleShot(0, &server_, [this, id] { Drop(id); });
        };
        connection.Timeout->Start(RequestTimeout);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, id] { Read(id); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, id] {
            // Not inside the socket's own signal: the socket goes when the loop is back.
            QTimer::singleShot(0, &server_, [this, id] { Drop(id); });
        });
    }
}

void THttpServer::Read(quintptr id)
{
    const auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    Connection& connection = it->second;
    if (connection.Answered) {
        // Taken and dropped, so the line closes without a reset that could lose the answer.
        connection.Socket->readAll();
        return;
    }
    // Reads only as much as keeps Head at MaxHead + 1 bytes, one past the limit, so an over-long
    // head is seen without buffering more.
    connection.Head += connection.Socket->read(MaxHead + 1 - connection.Head.size());
    const qsizetype end = connection.Head.indexOf("\r\n\r\n");
    if (end < 0) {
        // No blank line yet: wait for more unless the head is already too long.
        if (connection.Head.size() > MaxHead)
            Answer(connection, Refusal(431));
        return;
    }
    // Anything after the blank line is cut off; the handler sees only the head.
    connection.Head.truncate(end);
    Answer(connection, Handle(connection.Head));
}

THttpAnswer THttpServer::Handle(const QByteArray& head) const
{
    // Lines are split on LF and trimmed, so both a CR-LF head and a bare-LF head parse.
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> request = lines.front().trimmed().split(' ');
    // The request line needs exactly three space-separated parts, a token method and an HTTP/1.x
    // version, as in "GET /display?x=1 HTTP/1.1".
    if (request.size() != 3 || !IsToken(request[0]) || !request[2].startsWith("HTTP/1."))
        return Refusal(400);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // A missing colon, a colon at position 0, or a name that is not a token makes the head
        // malformed.
        if (colon <= 0 || !IsToken(line.first(colon)))
            return Refusal(400);
        const QByteArray name = line.first(colon).toLower();
        // A GET carries no body; one that says it does is not what it claims to be.
        if (name == "transfer-encoding" ||
            (name == "content-length" && line.sliced(colon + 1).trimmed() != "0"))
            return Refusal(400);
    }
    // A malformed head gets 400 before any method check; a well-formed non-GET gets 405.
    if (request[0] != "GET")
        return Refusal(405);
    const QByteArray& target = request[1];
    if (target.size() > MaxTarget)
        return Refusal(414);
    if (!target.startsWith('/'))
        return Refusal(400);
    const qsizetype question = target.indexOf('?');
    THttpRequest parsed;
    // Example: "/display?x=1" gives Path "/display" and Query "x=1"; without a '?', the query is
    // empty.
    parsed.Path = question < 0 ? target : target.first(question);
    parsed.Query = question < 0 ? QByteArray() : target.sliced(question + 1);
    // With no handler, every path answers 404.
    return handler_ ? handler_(parsed) : Refusal(404);
}

void THttpServer::Answer(Connection& connection, const THttpAnswer& answer)
{
    // Marked first, so that later reads are discarded and the timer drops the connection instead
    // of answering again.
    connection.Answered = true;
    QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.Status) + ' ' +
                          ReasonOf(answer.Status) + "\r\nContent-Type: " + answer.ContentType +
                          "\r\nContent-Length: " + QByteArray::number(answer.Body.size()) +
                          "\r\nCache-Control: no-store\r\nConnection: close\r\n";
    if (answer.Status == 405)
        response += "Allow: GET\r\n";
    response += "\r\n" + answer.Body;
    connection.Socket->write(response);
    // disconnectFromHost closes the line only after the pending bytes are written.
    connection.Socket->disconnectFromHost();
    // A peer that never takes the answer is cut when the time runs out.
    connection.Timeout->Start(RequestTimeout);
}

void THttpServer::Drop(quintptr id)
{
    const auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    QTcpSocket* socket = it->second.Socket;
    connections_.erase(it);
    // Signals are cut before abort, so the disconnected handler does not queue a second Drop for
    // this id.
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}

} // namespace farbidder::hall
