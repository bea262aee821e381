#pragma once

#include "hall/dataserver/serversession.h"

#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <memory>
#include <vector>

namespace farbidder::hall {

class TDataStore;

// The hall's application server: answers data-server clients (docs/dataserver-protocol.md) from
// the store, any number of them at once, on the event loop.
class TDataServer {
public:
    explicit TDataServer(const TDataStore& store);
    ~TDataServer();
    TDataServer(const TDataServer&) = delete;
    TDataServer& operator=(const TDataServer&) = delete;

    // Starts listening; false with ErrorString set when the address cannot be taken.
    bool Listen(const QHostAddress& address, quint16 port = serverdata::wire::kDefaultPort);
    QString ErrorString() const { return server_.errorString(); }
    quint16 Port() const { return server_.serverPort(); }
    int ClientCount() const { return static_cast<int>(sessions_.size()); }

    // One line per event worth knowing: listening, a client connecting, leaving or dropped.
    std::function<void(const QString& line)> OnLog;

private:
    void Accept();
    void Log(const QString& line) const;

    const TDataStore& store_;
    QTcpServer server_;
    std::vector<std::unique_ptr<TServerSession>> sessions_;
};

} // namespace farbidder::hall
