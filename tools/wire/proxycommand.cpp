// A transparent TCP proxy that shows an operator every message of a buyer's session.
#include "commands.h"
#include "messaging/inputcutter.h"
#include "streamdecoder.h"
#include "wirejson.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace farbidder::wire {

namespace {

// Limit for a closing session to finish delivering what its sockets still hold before both are
// aborted.
constexpr std::chrono::seconds kDeliveryLimit{30};

// One client and its connection to the server. Bytes go through untouched; a copy of each
// direction is cut into lines and decoded for the log.
class Session : public QObject {
public:
    // Starts connecting to the target at once; bytes from the client that arrive before the
    // connection completes are held in early_.
    Session(const WireOptions& options, QIODevice& out, QTcpSocket* client)
        : client_(client), clientName_(client->peerAddress().toString() + u':' +
                                       QString::number(client->peerPort())),
          toServer_(options, out, Extra(u"to-server")),
          toClient_(options, out, Extra(u"to-client")), out_(out)
    {
        // Both sockets become children of the session, which deletes itself once both have closed.
        client_->setParent(this);
        server_.setParent(this);
        client_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(&server_, &QTcpSocket::connected, this, [this] {
            server_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            // Flushes the client bytes held while the server connection was still being made,
            // keeping their order ahead of later reads.
            server_.write(early_);
            early_.clear();
        });
        connect(client_, &QTcpSocket::readyRead, this, &Session::FromClient);
        connect(&server_, &QTcpSocket::readyRead, this, &Session::FromServer);
        for (QTcpSocket* socket : {client_, &server_})
            connect(socket, &QTcpSocket::stateChanged, this, &Session::EndWhenDelivered);
        connect(client_, &QTcpSocket::disconnected, this,
                [this] { Close(QStringLiteral("client closed")); });
        connect(&server_, &QTcpSocket::disconnected, this,
                [this] { Close(QStringLiteral("server closed")); });
        connect(&server_, &QTcpSocket::errorOccurred, this, [this] {
            // Errors on a connected server are left to its disconnected signal; only a failed
            // connect closes the session here.
            if (server_.state() != QAbstractSocket::ConnectedState)
                Close(QStringLiteral("server unreachable: ") + server_.errorString());
        });
        server_.connectToHost(options.targetAddress, options.targetPort);
        Event(QStringLiteral("connected"));
    }

private:
    QJsonObject Extra(QStringView direction) const
    {
        return {{QStringLiteral("direction"), direction.toString()},
                {QStringLiteral("client"), clientName_}};
    }

    void FromClient()
    {
        const QByteArray bytes = client_->readAll();
        // Bytes go straight through once the server is connected, else they wait in early_; either
        // way the log copy is shown now.
        if (server_.state() == QAbstractSocket::ConnectedState)
            server_.write(bytes);
        else
            early_ += bytes;
        Show(clientLines_, toServer_, bytes);
    }

    void FromServer()
    {
        const QByteArray bytes = server_.readAll();
        client_->write(bytes);
        Show(serverLines_, toClient_, bytes);
    }

    void Show(messaging::LineAssembler& lines, StreamDecoder& decoder, const QByteArray& bytes)
    {
        // The decoded copy may drop an overlong line, but forwarding has already happened, so the
        // traffic is not changed.
        if (!lines.Feed(bytes, [&decoder](const QByteArray& line) { decoder.Read(line); }))
            decoder.Error(QStringLiteral("line too long, not shown (still forwarded)"));
    }

    void Event(const QString& text)
    {
        out_.write(
            JsonLine({{QStringLiteral("event"), text}, {QStringLiteral("client"), clientName_}}));
    }

    void Close(const QString& why)
    {
        // Both disconnected signals and a connect error can call this; only the first call acts.
        if (closing_)
            return;
        closing_ = true;
        Event(why);
        // What one side sent before it went is still delivered to the other: what is left to
        // read is passed on, and each socket writes out what it holds before it closes. A peer
        // that takes none of it is not waited for beyond the limit.
        FromClient();
        FromServer();
        client_->disconnectFromHost();
        server_.disconnectFromHost();
        // The timer aborts any socket whose peer takes nothing within the limit; abort brings it
        // to unconnected, which ends the session.
        QTimer::singleShot(kDeliveryLimit, this, [this] {
            client_->abort();
            server_.abort();
        });
        // Checked now too, for when both sockets were already unconnected and no further state
        // change will come.
        EndWhenDelivered();
    }

    void EndWhenDelivered()
    {
        if (closing_ && client_->state() == QAbstractSocket::UnconnectedState &&
            server_.state() == QAbstractSocket::UnconnectedState)
            deleteLater();
    }

    QTcpSocket* client_;
    QTcpSocket server_;
    QString clientName_;
    StreamDecoder toServer_;
    StreamDecoder toClient_;
    messaging::LineAssembler clientLines_;
    messaging::LineAssembler serverLines_;
    // Client bytes waiting for the server connection to complete.
    QByteArray early_;
    QIODevice& out_;
    bool closing_ = false;
};

} // namespace

int RunProxy(const WireOptions& given, QIODevice& out, QIODevice& err)
{
    // A copy, so hiding secrets in the log does not change the caller's options.
    WireOptions options = given;
    options.hideSecrets = true;
    QTcpServer listener;
    if (!listener.listen(QHostAddress(options.listenAddress), options.listenPort)) {
        err.write("farbidder-wire: cannot listen on " + options.listenAddress.toLocal8Bit() + ':' +
                  QByteArray::number(options.listenPort) + ": " +
                  listener.errorString().toLocal8Bit() + '\n');
        return 1;
    }
    QObject::connect(&listener, &QTcpServer::newConnection, [&] {
        // Takes every pending connection, since one signal may stand for several; each session
        // owns itself.
        while (QTcpSocket* client = listener.nextPendingConnection())
            new Session(options, out, client);
    });
    err.write("farbidder-wire: proxy " + options.listenAddress.toLocal8Bit() + ':' +
              QByteArray::number(options.listenPort) + " -> " +
              options.targetAddress.toLocal8Bit() + ':' + QByteArray::number(options.targetPort) +
              '\n');
    // Runs the event loop until the application quits; the listener lives on this stack until
    // then.
    return QCoreApplication::exec();
}

} // namespace farbidder::wire
