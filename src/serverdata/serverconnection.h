#pragma once

#include "serverdata/framereader.h"
#include "serverdata/wiremessages.h"
#include "support/timer.h"

#include <QString>
#include <QTcpSocket>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace farbidder::serverdata {

// The client connection to the application server (the data server, docs/dataserver-protocol.md).
// Everything is non-blocking on the event loop: activating starts the connect and the greeting,
// and the connection is active once the server has answered the greeting.
class TAstaClientConnection {
public:
    // Called once per request: with the result, or with the error text (the server's error
    // reply, a lost connection, a deactivation).
    using TReplyHandler =
        std::function<void(const std::optional<TDatasetResult>& result, const QString& error)>;

    // How long the connect and the greeting together may take, as long as a query's answer.
    static constexpr std::chrono::milliseconds kConnectWait{7500};

    explicit TAstaClientConnection(const support::TimerFactory& timers = support::QtTimerFactory());
    ~TAstaClientConnection();
    TAstaClientConnection(const TAstaClientConnection&) = delete;
    TAstaClientConnection& operator=(const TAstaClientConnection&) = delete;

    const QString& Address() const { return address_; }
    void SetAddress(const QString& address) { address_ = address; }
    quint16 Port() const { return port_; }
    void SetPort(quint16 port) { port_ = port; }

    // Activating connects to Address:Port; when the connection is not active within
    // kConnectWait the attempt fails with the reason. Activating again while an attempt is under
    // way starts it afresh. Deactivating closes the connection and fails every request still
    // waiting.
    void SetActive(bool active);
    bool Active() const { return state_ == State::Active; }
    // Why the connection last failed or closed; empty while all is well.
    const QString& LastError() const { return lastError_; }

    // Sends a coded message; false (nothing sent) while not active or when the text is over
    // the frame limit (OnError tells). Message 1 is the keep-alive: one is in flight at a time
    // (while one waits for its answer, another is not sent and false returned), and one left
    // unanswered for kConnectWait means the line is lost: the connection is closed.
    bool SendCodedMessage(qint32 number, const QString& text);

    // Sends a dataset request; returns its request id, or 0 with `error` set when it cannot be
    // sent (not active, or the request breaks a protocol limit). The handler is not called then.
    quint32 Request(const TOpenDataset& request, TReplyHandler handler, QString& error);
    // Forgets a request: its handler is never called, a late answer is dropped.
    void Cancel(quint32 requestId) { pending_.erase(requestId); }

    // Raised when the connection becomes active and when an active or starting connection ends.
    std::function<void()> OnActiveChange;
    // Raised with every failure of the connection and every error reply that no request takes.
    std::function<void(const QString& text)> OnError;

private:
    enum class State { Inactive, Connecting, Greeting, Active };

    void GiveUpConnecting();
    bool KeepAliveInFlight() const { return keepAliveWait_ && keepAliveWait_->IsActive(); }
    bool HandleBody(QByteArrayView body);
    void HandleReply(quint32 requestId, const std::optional<TDatasetResult>& result,
                     const QString& error);
    // Numbers and writes a message; 0 with `error` set when it breaks a protocol limit.
    quint32 Write(const TPayload& payload, QString& error);
    void Fail(const QString& reason);
    void Close(const QString& reason);
    QString Peer() const;

    QTcpSocket socket_;
    support::TimerFactory timers_;
    // Runs while an attempt is under way; gone once the connection is active.
    std::unique_ptr<support::ITimer> connectWait_;
    // Runs while a keep-alive waits for its answer.
    std::unique_ptr<support::ITimer> keepAliveWait_;
    QString address_;
    quint16 port_ = wire::kDefaultPort;
    State state_ = State::Inactive;
    TFrameReader reader_;
    quint32 nextRequestId_ = 1;
    std::map<quint32, TReplyHandler> pending_;
    QString lastError_;
};

} // namespace farbidder::serverdata
