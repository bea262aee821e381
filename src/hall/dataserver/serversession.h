#pragma once

#include "serverdata/framereader.h"
#include "serverdata/wiremessages.h"

#include <QString>
#include <QTcpSocket>
#include <functional>
#include <memory>

namespace farbidder::hall {

class TDataStore;

// One client of the data server. A client that breaks the protocol gets an error reply and is
// dropped; it never affects the other clients.
class TServerSession {
public:
    TServerSession(std::unique_ptr<QTcpSocket> socket, const TDataStore& store,
                   std::function<void(const QString&)> log);
    ~TServerSession();
    TServerSession(const TServerSession&) = delete;
    TServerSession& operator=(const TServerSession&) = delete;

    const QString& Peer() const { return peer_; }

    // Raised once, when the client has gone; the server then frees the session.
    std::function<void()> OnFinished;

private:
    bool HandleBody(QByteArrayView body);
    void Reply(quint32 requestId, const serverdata::TPayload& payload);
    void Drop(quint32 requestId, quint16 code, const QString& reason);
    void Finish();
    void Log(const QString& line) const;

    std::unique_ptr<QTcpSocket> socket_;
    const TDataStore& store_;
    std::function<void(const QString&)> log_;
    QString peer_;
    serverdata::TFrameReader reader_;
    bool greeted_ = false;
    bool dropped_ = false;
    bool finished_ = false;
};

} // namespace farbidder::hall
