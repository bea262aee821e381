/*
 * Runs the client side of the data-server protocol over one TCP socket. The socket's connected
 * signal sends a hello and moves the state to Greeting; a welcome with the matching version makes
 * the connection Active. Requests get ids from Write, and their handlers wait in pending_ until a
 * reply with that id arrives. Any failure goes through Fail and Close, which abort the socket,
 * stop both timers and answer every pending handler with the reason. connectWait_ limits the
 * connect and hello phases, and keepAliveWait_ limits the wait for the keep-alive reply.
 */
#include "serverdata/serverconnection.h"

#include "serverdata/servererror.h"
#include "serverdata/codec.h"
#include "serverdata/overloaded.h"
#include "support/reentrancyguard.h"

#include <limits>

namespace farbidder::serverdata {

using namespace Qt::Literals::StringLiterals;

namespace {

// The coded message number whose sending arms keepAliveWait_ and whose reply stops it.
constexpr qint32 kKeepAliveNumber = 1;

} // namespace

TAstaClientConnection::TAstaClientConnection(const support::TimerFactory& timers) : timers_(timers)
{
    QObject::connect(&socket_, &QTcpSocket::connected, [this] {
        // LowDelayOption turns off Nagle's algorithm, so small frames are sent at once instead of
        // being held back to merge.
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        state_ = State::Greeting;
        // The hello always carries request id 0 and goes out without Write, so it uses no request
        // id.
        socket_.write(EncodeFrame(TMessage{0, THello{}}));
    });
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] {
        const support::TNetworkDispatch dispatch;
        // The reader stops handing over bodies once HandleBody returns false, for example after a
        // failure closed the connection.
        const QString error = reader_.Feed(
            socket_.readAll(), [this](QByteArrayView body) { return HandleBody(body); });
        if (!error.isEmpty())
            Fail(u"data server %1 sent a bad frame: %2"_s.arg(Peer(), error));
    });
    QObject::connect(&socket_, &QTcpSocket::disconnected, [this] {
        const support::TNetworkDispatch dispatch;
        Fail(u"data server %1 closed the connection"_s.arg(Peer()));
    });
    QObject::connect(&socket_, &QTcpSocket::errorOccurred, [this](QAbstractSocket::SocketError) {
        const support::TNetworkDispatch dispatch;
        Fail(u"data server %1: %2"_s.arg(Peer(), socket_.errorString()));
    });
}

TAstaClientConnection::~TAstaClientConnection()
{
    // Nobody is told about requests that die with the connection: their owners go first.
    socket_.disconnect();
    socket_.abort();
}

QString TAstaClientConnection::Peer() const
{
    return u"%1:%2"_s.arg(address_).arg(port_);
}

void TAstaClientConnection::SetActive(bool active)
{
    if (!active) {
        Close(u"the connection to the data server was closed"_s);
        return;
    }
    if (state_ == State::Active)
        return;
    // An attempt under way may be the one that never ends, or to the address before: it is
    // dropped without a word and a new one made.
    state_ = State::Inactive;
    socket_.abort();
    lastError_.clear();
    // A fresh reader drops any half frame and any sticky error from the previous connection.
    reader_ = TFrameReader();
    state_ = State::Connecting;
    if (!connectWait_) {
        connectWait_ = timers_();
        connectWait_->OnTimeout = [this] { GiveUpConnecting(); };
    }
    // One wait covers both connecting and the hello; the welcome frees the timer.
    connectWait_->Start(kConnectWait);
    socket_.connectToHost(address_, port_);
}

void TAstaClientConnection::GiveUpConnecting()
{
    connectWait_->Stop();
    const QString within = u"within %1 ms"_s.arg(kConnectWait.count());
    // In any other state the welcome has arrived or the connection has already ended, so the
    // expiry does nothing.
    if (state_ == State::Connecting)
        Fail(u"data server %1 did not take the connection %2"_s.arg(Peer(), within));
    else if (state_ == State::Greeting)
        Fail(u"data server %1 did not answer the hello %2"_s.arg(Peer(), within));
}

bool TAstaClientConnection::SendCodedMessage(qint32 number, const QString& text)
{
    if (!Active())
        return false;
    if (number == kKeepAliveNumber && KeepAliveInFlight())
        return false;
    QString error;
    // Write returns 0 only when the message cannot be encoded, since ids skip 0.
    if (Write(TCodedMessage{number, text.toLatin1()}, error) == 0) {
        if (OnError)
            OnError(error);
        return false;
    }
    if (number == kKeepAliveNumber) {
        if (!keepAliveWait_) {
            keepAliveWait_ = timers_();
            keepAliveWait_->OnTimeout = [this] {
                keepAliveWait_->Stop();
                Fail(u"data server %1 did not answer the keep-alive within %2 ms"_s.arg(Peer()).arg(
                    kConnectWait.count()));
            };
        }
        // Restarted on each keep-alive; only a coded reply with the keep-alive number stops it.
        keepAliveWait_->Start(kConnectWait);
    }
    return true;
}

quint32 TAstaClientConnection::Request(const TOpenDataset& request, TReplyHandler handler,
                                       QString& error)
{
    if (!Active()) {
        // The last failure reason, if any, is added so the caller sees why the line is down.
        error = lastError_.isEmpty() ? u"not connected to the data server"_s
                                     : u"not connected to the data server (%1)"_s.arg(lastError_);
        return 0;
    }
    const quint32 id = Write(request, error);
    // Only a request that was written gets a handler, so a failed write leaves nothing waiting
    // forever.
    if (id != 0)
        pending_.emplace(id, std::move(handler));
    return id;
}

quint32 TAstaClientConnection::Write(const TPayload& payload, QString& error)
{
    const quint32 id = nextRequestId_;
    QByteArray frame;
    try {
        frame = EncodeFrame(TMessage{id, payload});
    } catch (const EAstaError& e) {
        error = e.Text();
        return 0;
    }
    // Ids wrap past 0: after 4294967295 comes 1, keeping 0 free to mean failure.
    nextRequestId_ = id == std::numeric_limits<quint32>::max() ? 1 : id + 1;
    socket_.write(frame);
    return id;
}

bool TAstaClientConnection::HandleBody(QByteArrayView body)
{
    // Bodies that arrive after the connection ended are dropped, and returning false stops the
    // reader.
    if (state_ != State::Greeting && state_ != State::Active)
        return false;
    TDecoded decoded = DecodeBody(body);
    if (!decoded.Message) {
        Fail(u"data server %1 sent a malformed message: %2"_s.arg(Peer(), decoded.Error));
        return false;
    }
    const quint32 id = decoded.Message->RequestId;
    const auto unexpected = [this](const QString& what) {
        Fail(u"data server %1 sent an unexpected %2"_s.arg(Peer(), what));
    };
    std::visit(
        Overloaded{
            [&](const TWelcome& welcome) {
                if (state_ != State::Greeting)
                    return unexpected(u"welcome"_s);
                if (welcome.Version != wire::kProtocolVersion)
                    return Fail(u"data server %1 speaks protocol version %2, not %3"_s.arg(Peer())
                                    .arg(welcome.Version)
                                    .arg(wire::kProtocolVersion));
                state_ = State::Active;
                // Freeing the timer is possible here because this runs from a read, not from the
                // timer's own expiry; the next SetActive makes a new one.
                connectWait_.reset();
                if (OnActiveChange)
                    OnActiveChange();
            },
            [&](const TCodedReply& reply) {
                if (reply.Number == kKeepAliveNumber && keepAliveWait_)
                    keepAliveWait_->Stop();
            },
            [&](const TDatasetResult& result) { HandleReply(id, result, {}); },
            [&](const TErrorReply& error) {
                const QString text = QString::fromLatin1(error.Text);
                // A Malformed code, or any error before the welcome, ends the whole connection
                // rather than one request.
                if (error.Code == errorcode::Malformed || state_ == State::Greeting)
                    return Fail(u"data server %1 refused the connection: %2"_s.arg(Peer(), text));
                HandleReply(id, std::nullopt, text);
            },
            [&](const THello&) { unexpected(u"hello"_s); },
            [&](const TCodedMessage&) { unexpected(u"coded message"_s); },
            [&](const TOpenDataset&) { unexpected(u"dataset request"_s); },
        },
        decoded.Message->Payload);
    // False once a handler above has failed the connection, so the reader hands over no further
    // bodies.
    return Active() || state_ == State::Greeting;
}

void TAstaClientConnection::HandleReply(quint32 requestId,
                                        const std::optional<TDatasetResult>& result,
                                        const QString& error)
{
    const auto it = pending_.find(requestId);
    if (it == pending_.end()) {
        // A late answer to a forgotten request, or an error reply to a coded message.
        if (!error.isEmpty() && OnError)
            OnError(u"data server %1: %2"_s.arg(Peer(), error));
        return;
    }
    // The handler is moved out and erased before it runs, so it may send new requests or close the
    // connection without touching a stale map entry.
    const TReplyHandler handler = std::move(it->second);
    pending_.erase(it);
    handler(result, error);
}

void TAstaClientConnection::Fail(const QString& reason)
{
    // Only the first failure is reported and recorded in lastError_; later ones find the state
    // Inactive.
    if (state_ == State::Inactive)
        return;
    lastError_ = reason;
    if (OnError)
        OnError(reason);
    Close(reason);
}

void TAstaClientConnection::Close(const QString& reason)
{
    if (state_ == State::Inactive)
        return;
    state_ = State::Inactive;
    // Stopped, not freed: this may be its own expiry.
    if (connectWait_)
        connectWait_->Stop();
    if (keepAliveWait_)
        keepAliveWait_->Stop();
    socket_.abort();
    // Moving the map out lets handlers start new requests or close again while the loop runs;
    // clear makes sure the moved-from map is empty.
    auto waiting = std::move(pending_);
    pending_.clear();
    // Each waiting handler gets no result and the closing reason as its error.
    for (auto& [id, handler] : waiting)
        handler(std::nullopt, reason);
    if (OnActiveChange)
        OnActiveChange();
}

} // namespace farbidder::serverdata
