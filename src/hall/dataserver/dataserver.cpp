/*
 * Serves data-server clients over TCP from a shared store. Each accepted socket becomes a
 * TServerSession owned by sessions_, and sessions log through OnLog. When a session finishes, its
 * removal is queued on the server object, so the session is freed on a later turn of the event
 * loop, outside its own signal.
 */
#include "hall/dataserver/dataserver.h"

#include <QTcpSocket>
#include <algorithm>

namespace farbidder::hall {

using namespace Qt::Literals::StringLiterals;

TDataServer::TDataServer(const TDataStore& store) : store_(store)
{
    QObject::connect(&server_, &QTcpServer::newConnection, [this] { Accept(); });
}

TDataServer::~TDataServer()
{
    // Disconnecting first keeps newConnection from reaching Accept while the sessions are being
    // destroyed.
    server_.disconnect();
    sessions_.clear();
}

bool TDataServer::Listen(const QHostAddress& address, quint16 port)
{
    if (!server_.listen(address, port)) {
        Log(u"cannot listen on %1:%2: %3"_s.arg(address.toString()).arg(port).arg(ErrorString()));
        return false;
    }
    // Port() reports the bound port, so listening on port 0 logs the port the system chose.
    Log(u"listening on %1:%2"_s.arg(address.toString()).arg(Port()));
    return true;
}

void TDataServer::Log(const QString& line) const
{
    if (OnLog)
        OnLog(u"data server: "_s + line);
}

void TDataServer::Accept()
{
    // Every waiting connection is taken at once. Sockets from nextPendingConnection are children
    // of the server, so they are unparented and handed to the session's unique_ptr as sole owner.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(nullptr);
        auto session = std::make_unique<TServerSession>(std::unique_ptr<QTcpSocket>(socket), store_,
                                                        [this](const QString& line) {
                                                            if (OnLog)
                                                                OnLog(line);
                                                        });
        TServerSession* raw = session.get();
        // Freed on a later turn of the loop: the session's socket is still inside its own signal.
        session->OnFinished = [this, raw] {
            QMetaObject::invokeMethod(
                &server_,
                [this, raw] {
                    // The session is found by pointer identity. If it is already gone, nothing is
                    // erased.
                    std::erase_if(sessions_, [raw](const auto& s) { return s.get() == raw; });
                },
                Qt::QueuedConnection);
        };
        sessions_.push_back(std::move(session));
    }
}

} // namespace farbidder::hall
