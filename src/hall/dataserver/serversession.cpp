/*
 * Serves one data-server client over its socket: bytes from readyRead go to the frame reader, and
 * each complete frame body goes to HandleBody, which decodes it and answers with one reply frame.
 * A hello with the matching protocol version must come before anything else; after it, a
 * keep-alive coded message is echoed and dataset requests are run against the shared store. A
 * protocol breach goes through Drop, which sends an error reply, sets dropped_ so later input is
 * ignored, and closes the socket. The disconnected or error signal then leads to Finish, which
 * logs and raises OnFinished once.
 */
#include "hall/dataserver/serversession.h"

#include "hall/dataserver/datastore.h"
#include "serverdata/servererror.h"
#include "serverdata/codec.h"
#include "serverdata/overloaded.h"

namespace farbidder::hall {

using namespace Qt::Literals::StringLiterals;
using namespace serverdata;

namespace {

const QByteArray kKeepAliveText = QByteArrayLiteral("KEEPALIVE!");
constexpr qint32 kKeepAliveNumber = 1;

} // namespace

TServerSession::TServerSession(std::unique_ptr<QTcpSocket> socket, const TDataStore& store,
                               std::function<void(const QString&)> log)
    : socket_(std::move(socket)), store_(store), log_(std::move(log)),
      peer_(u"%1:%2"_s.arg(socket_->peerAddress().toString()).arg(socket_->peerPort()))
{
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QObject::connect(socket_.get(), &QTcpSocket::readyRead, [this] {
        // The bytes are read out before the dropped check, so a dropped client's input is drained
        // and thrown away instead of staying in the socket's buffer.
        const QByteArray bytes = socket_->readAll();
        if (dropped_)
            return;
        const QString error =
            reader_.Feed(bytes, [this](QByteArrayView body) { return HandleBody(body); });
        // A non-empty error comes from the framing itself, so no request id is known and the reply
        // uses 0.
        if (!error.isEmpty())
            Drop(0, errorcode::Malformed, error);
    });
    QObject::connect(socket_.get(), &QTcpSocket::disconnected, [this] { Finish(); });
    QObject::connect(socket_.get(), &QTcpSocket::errorOccurred,
                     [this](QAbstractSocket::SocketError error) {
                         // A client closing its own end is normal and is not logged as an error.
                         // Every socket error still ends the session, and finished_ keeps Finish
                         // from raising OnFinished twice when both signals fire.
                         if (error != QAbstractSocket::RemoteHostClosedError)
                             Log(u"client %1: %2"_s.arg(peer_, socket_->errorString()));
                         Finish();
                     });
    Log(u"client %1 connected"_s.arg(peer_));
}

TServerSession::~TServerSession()
{
    // Signals are cut first, so the disconnected that abort may raise cannot reach Finish and
    // OnFinished for a session that is being destroyed.
    socket_->disconnect();
    socket_->abort();
}

void TServerSession::Log(const QString& line) const
{
    if (log_)
        log_(u"data server: "_s + line);
}

void TServerSession::Reply(quint32 requestId, const TPayload& payload)
{
    socket_->write(EncodeFrame(TMessage{requestId, payload}));
}

void TServerSession::Drop(quint32 requestId, quint16 code, const QString& reason)
{
    Log(u"client %1 dropped: %2"_s.arg(peer_, reason));
    // Set before the reply is written, so input that arrives while the socket closes is ignored by
    // both readyRead and HandleBody.
    dropped_ = true;
    Reply(requestId, TErrorReply{code, reason.toLatin1()});
    // Sends the error reply first, then closes; `disconnected` ends the session.
    socket_->disconnectFromHost();
}

// Returns whether more frames may be handled: false once the session has been dropped, either
// before this body or by it.
bool TServerSession::HandleBody(QByteArrayView body)
{
    if (dropped_)
        return false;
    const TDecoded decoded = DecodeBody(body);
    if (!decoded.Message) {
        Drop(0, errorcode::Malformed, decoded.Error);
        return false;
    }
    const quint32 id = decoded.Message->RequestId;
    const bool isHello = std::holds_alternative<THello>(decoded.Message->Payload);
    // Until a hello with the right version has been accepted, greeted_ stays false and any other
    // message drops the client with the request's own id.
    if (!greeted_ && !isHello) {
        Drop(id, errorcode::NotGreeted, u"a client must send its hello first"_s);
        return false;
    }
    // Payload kinds that only a server sends are a breach and drop the client.
    const auto notFromClient = [&](const QString& what) {
        Drop(id, errorcode::Malformed, u"a client does not send %1"_s.arg(what));
    };
    std::visit(
        Overloaded{
            [&](const THello& hello) {
                if (hello.Version != wire::kProtocolVersion)
                    return Drop(
                        id, errorcode::UnsupportedVersion,
                        u"protocol version %1 is not supported; this server speaks version %2"_s
                            .arg(hello.Version)
                            .arg(wire::kProtocolVersion));
                greeted_ = true;
                Reply(id, TWelcome{wire::kProtocolVersion,
                                   QByteArrayLiteral("farbidder-hall data server")});
            },
            [&](const TCodedMessage& coded) {
                // Only the exact pair of number 1 and "KEEPALIVE!" is echoed. Any other coded
                // message gets an error reply, but the session stays open.
                if (coded.Number == kKeepAliveNumber && coded.Text == kKeepAliveText)
                    return Reply(id, TCodedReply{coded.Number, coded.Text});
                Reply(id, TErrorReply{errorcode::UnknownCodedMessage,
                                      u"coded message %1 '%2' is not known"_s.arg(coded.Number)
                                          .arg(QString::fromLatin1(coded.Text))
                                          .toLatin1()});
            },
            [&](const TOpenDataset& open) {
                TQueryOutcome outcome = store_.Run(open.Name, open.Params);
                // A failed query is logged and answered with the store's own code and text; the
                // session stays open.
                if (!outcome.Result) {
                    Log(u"client %1: %2"_s.arg(peer_, outcome.Error));
                    return Reply(id, TErrorReply{outcome.ErrorCode, outcome.Error.toLatin1()});
                }
                // EncodeFrame may throw EAstaError for a result it cannot encode. The request is
                // then answered with ResultTooLarge, and the session goes on.
                try {
                    socket_->write(EncodeFrame(TMessage{id, std::move(*outcome.Result)}));
                } catch (const EAstaError& e) {
                    Reply(id, TErrorReply{errorcode::ResultTooLarge,
                                          u"the result of dataset %1 cannot be sent: %2"_s
                                              .arg(QString::fromLatin1(open.Name), e.Text())
                                              .toLatin1()});
                }
            },
            [&](const TWelcome&) { notFromClient(u"a welcome"_s); },
            [&](const TCodedReply&) { notFromClient(u"a coded reply"_s); },
            [&](const TDatasetResult&) { notFromClient(u"a dataset result"_s); },
            [&](const TErrorReply&) { notFromClient(u"an error reply"_s); },
        },
        decoded.Message->Payload);
    return !dropped_;
}

void TServerSession::Finish()
{
    if (finished_)
        return;
    finished_ = true;
    // Pending bytes mean a frame was cut off. An Expected of 0 means even the length prefix was
    // incomplete; otherwise the prefix length is added so the whole frame's size is reported. A
    // dropped session was already logged by Drop and gets no second line.
    if (!dropped_ && reader_.Pending() > 0)
        Log(u"client %1 left in the middle of a frame (%2 bytes of %3 received)"_s.arg(peer_)
                .arg(reader_.Pending())
                .arg(reader_.Expected() > 0
                         ? QString::number(reader_.Expected() + wire::kLengthPrefix)
                         : u"an unread length"_s));
    else if (!dropped_)
        Log(u"client %1 disconnected"_s.arg(peer_));
    if (OnFinished)
        OnFinished();
}

} // namespace farbidder::hall
