/*
 * Tests the hall data server end to end over TCP, each test on its own loopback address at the
 * default port. HallServer comes from the shared fixture. TdmAsta acts as the well-behaved client.
 * RawClient sends arbitrary bytes and decodes the replies itself with TFrameReader and DecodeBody.
 * The tests check that protocol breakers get an error reply and are dropped with a log line while
 * another client keeps being served. They also cover a client leaving mid-frame, six clients at
 * once, the refusal of anything but named queries, the keep-alive, and that only buy limits in
 * force now are returned.
 */
#include "common/eventloop.h"
#include "serverdata/codec.h"
#include "serverdata/hallfixture.h"

#include <QTcpSocket>
#include <QtEndian>
#include <gtest/gtest.h>

namespace farbidder::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace serverdata;

// A client that speaks raw bytes, to do what a well-behaved client never does.
class RawClient {
public:
    explicit RawClient(const QString& address)
    {
        // The constructor holds the test until the socket reports connected, or records a failure
        // when waitUntil gives up.
        socket.connectToHost(address, wire::kDefaultPort);
        EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    }
    void Send(const QByteArray& bytes)
    {
        socket.write(bytes);
        // Flushing hands the bytes to the socket at once rather than at the next event-loop pass.
        socket.flush();
    }
    // The request id defaults to 1.
    void Send(const TPayload& payload, quint32 id = 1) { Send(EncodeFrame({id, payload})); }
    // The messages received until the server closed the connection.
    QList<TMessage> ReadUntilClosed()
    {
        EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
        // Bytes kept back by earlier Next calls are decoded together with everything read since.
        return Decode(received + socket.readAll());
    }
    // The next complete message, waiting for it.
    TMessage Next()
    {
        QList<TMessage> messages;
        // received keeps growing across polls. The whole buffer is decoded again each time, until
        // at least one complete message is there.
        EXPECT_TRUE(waitUntil([&] {
            received += socket.readAll();
            messages = Decode(received);
            return !messages.isEmpty();
        }));
        // A second reader whose callback returns false stops after the first body. consumed then
        // covers just that frame's prefix and body, and removing those bytes leaves any later
        // frames for the next call.
        TFrameReader reader;
        qsizetype consumed = 0;
        reader.Feed(received, [&](QByteArrayView body) {
            consumed += body.size() + wire::kLengthPrefix;
            return false;
        });
        received.remove(0, consumed);
        // If the wait failed, a default TMessage comes back.
        return messages.value(0);
    }

    QTcpSocket socket;
    QByteArray received;

private:
    static QList<TMessage> Decode(const QByteArray& bytes)
    {
        QList<TMessage> messages;
        TFrameReader reader;
        reader.Feed(bytes, [&](QByteArrayView body) {
            if (TDecoded decoded = DecodeBody(body); decoded.Message)
                messages.append(*decoded.Message);
            return true;
        });
        return messages;
    }
};

// Only a four-byte big-endian length, for frames whose body is forged by hand.
QByteArray LengthPrefix(quint32 length)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(length, bytes.data());
    return bytes;
}

// A well-behaved client that must keep being served whatever the others do.
void ExpectServed(serverdata::TdmAsta& module)
{
    // The good client must still be connected, and a rights check and a read of the list URL must
    // still succeed. An empty string from ReadListBaseUrl means no error.
    EXPECT_TRUE(module.AstaConnection.Active());
    EXPECT_EQ(Allowed(module, u"FREE"_s), true);
    EXPECT_EQ(ReadListBaseUrl(module), QString());
    EXPECT_FALSE(module.ListBaseUrl().isEmpty());
}

TEST(HallDataServer, ClientBreakingTheProtocolIsDroppedAndOthersAreServed)
{
    HallServer hall(u"127.0.8.10"_s);
    serverdata::TdmAsta good;
    ASSERT_TRUE(Connect(good, hall.Address));
    // The bad-reply case sends a real hello first, so it fails on the message kind rather than on
    // the missing greeting.
    const QByteArray hello = EncodeFrame({0, THello{}});
    // Each case expects the server to send its error code before closing and to log "dropped: "
    // with the reason. "zero length" sends no body at all. "garbage body" sends exactly the 5 body
    // bytes its prefix announces.
    const struct {
        const char* name;
        QByteArray bytes;
        quint16 code;
        const char* logged;
    } cases[] = {
        {"huge length", LengthPrefix(0xFFFFFFFF) + "garbage", errorcode::Malformed,
         "frame length 4294967295 is outside"},
        {"zero length", LengthPrefix(0), errorcode::Malformed, "frame length 0"},
        {"garbage body", LengthPrefix(5) + "\x99garb", errorcode::Malformed,
         "unknown message kind 0x99"},
        {"request before hello", EncodeFrame({4, TCodedMessage{1, "KEEPALIVE!"}}),
         errorcode::NotGreeted, "a client must send its hello first"},
        {"other version", EncodeFrame({0, THello{7}}), errorcode::UnsupportedVersion,
         "protocol version 7 is not supported"},
        {"server message from a client", hello + EncodeFrame({5, TErrorReply{1, "x"}}),
         errorcode::Malformed, "a client does not send an error reply"},
    };
    for (const auto& c : cases) {
        // A fresh raw client for each case, while the good client stays connected throughout.
        RawClient bad(hall.Address);
        bad.Send(c.bytes);
        const QList<TMessage> answers = bad.ReadUntilClosed();
        ASSERT_FALSE(answers.isEmpty()) << c.name;
        // The last message must be the error reply; earlier ones, such as a welcome, are allowed.
        const auto* error = std::get_if<TErrorReply>(&answers.last().Payload);
        ASSERT_NE(error, nullptr) << c.name;
        EXPECT_EQ(error->Code, c.code) << c.name;
        EXPECT_TRUE(hall.Logged(u"dropped: "_s + QLatin1String(c.logged)))
            << c.name << "\n"
            << hall.Log.join(u'\n').toStdString();
        // Checked after every drop, not only at the end.
        ExpectServed(good);
    }
}

TEST(HallDataServer, ClientLeavingMidFrameIsLoggedAndOthersAreServed)
{
    HallServer hall(u"127.0.8.11"_s);
    serverdata::TdmAsta good;
    ASSERT_TRUE(Connect(good, hall.Address));
    {
        // Leaving the block destroys the socket, which closes the connection halfway through a
        // frame.
        RawClient leaving(hall.Address);
        leaving.Send(THello{}, 0);
        // Waits for the welcome, so the partial frame comes from a greeted client.
        leaving.Next();
        // Ten bytes are the prefix plus six body bytes, which is the count the log line must
        // report.
        leaving.Send(EncodeFrame({9, TOpenDataset{"acdGetLijstUrl", {}}}).first(10));
        // Gives the bytes time to reach the server before the socket goes away.
        pumpFor(std::chrono::milliseconds(20));
    }
    // Only the good client remains once the server has noticed the close.
    ASSERT_TRUE(waitUntil([&] { return hall.Server.ClientCount() == 1; }));
    EXPECT_TRUE(hall.Logged(u"left in the middle of a frame (10 bytes of"_s))
        << hall.Log.join(u'\n').toStdString();
    ExpectServed(good);
}

TEST(HallDataServer, ServesManyClientsAtOnce)
{
    HallServer hall(u"127.0.8.12"_s);
    // Modules are held by pointer, so growing the vector never moves one.
    std::vector<std::unique_ptr<serverdata::TdmAsta>> modules;
    for (int i = 0; i < 6; ++i) {
        modules.push_back(std::make_unique<serverdata::TdmAsta>());
        ASSERT_TRUE(Connect(*modules.back(), hall.Address));
    }
    // Every request is on the wire before the first answer is read.
    for (auto& module : modules) {
        module->sploginFarbidder.SetParam(u"@Buycode"_s, u"CENT"_s);
        module->sploginFarbidder.Open();
    }
    for (auto& module : modules) {
        ASSERT_TRUE(waitUntil([&] { return module->sploginFarbidder.Active(); }));
        EXPECT_EQ(module->sploginFarbidder.FieldByName(u"buycode"_s).AsString(), u"CENT"_s);
        // Each module must get its own answer, whatever order the server replies in.
        EXPECT_DOUBLE_EQ(module->sploginFarbidder.FieldByName(u"BuyFreeCredit"_s).AsFloat(), 0.01);
    }
    // All six stay connected after being served.
    EXPECT_EQ(hall.Server.ClientCount(), 6);
}

// Dataset names and parameter values never become SQL: only the server's named queries run.
TEST(HallDataServer, RunsNamedQueriesOnly)
{
    HallServer hall(u"127.0.8.13"_s);
    RawClient client(hall.Address);
    client.Send(THello{}, 0);
    ASSERT_TRUE(std::holds_alternative<TWelcome>(client.Next().Payload));
    // Builds a string-valued parameter.
    const auto param = [](const char* name, const char* value) {
        return TParam{name, TFieldValue::FromString(value)};
    };
    // The injected value finds no row, so it is matched as data. An upper-case dataset name with a
    // parameter written ":BUYCODE" still reaches the login query and finds one row.
    const struct {
        const char* name;
        TOpenDataset request;
        quint16 code; // 0: a result is expected
        qsizetype rows;
    } cases[] = {
        {"SQL as a dataset name", {"SELECT * FROM buyer", {}}, errorcode::UnknownDataset, 0},
        {"injected value", {"SpLoginFarbidder", {param("@buycode", "x' OR '1'='1")}}, 0, 0},
        {"name in another case", {"SPLOGINFARBIDDER", {param(":BUYCODE", "FREE")}}, 0, 1},
        {"missing parameter", {"SpLoginFarbidder", {}}, errorcode::BadParameter, 0},
        {"unknown parameter",
         {"acdGetLijstUrl", {param("pargroup", "1")}},
         errorcode::BadParameter,
         0},
    };
    // Ids start at 11, and each answer must carry the id of its request.
    quint32 id = 10;
    for (const auto& c : cases) {
        client.Send(c.request, ++id);
        const TMessage answer = client.Next();
        EXPECT_EQ(answer.RequestId, id) << c.name;
        if (c.code != 0) {
            const auto* error = std::get_if<TErrorReply>(&answer.Payload);
            ASSERT_NE(error, nullptr) << c.name;
            EXPECT_EQ(error->Code, c.code) << c.name << ": " << error->Text.toStdString();
        } else {
            const auto* result = std::get_if<TDatasetResult>(&answer.Payload);
            ASSERT_NE(result, nullptr) << c.name;
            EXPECT_EQ(result->Rows.size(), c.rows) << c.name;
        }
    }
    // Refused requests answer with an error but keep the connection open.
    EXPECT_EQ(client.socket.state(), QAbstractSocket::ConnectedState);
}

TEST(HallDataServer, AnswersTheKeepAliveAndRefusesOtherCodedMessages)
{
    HallServer hall(u"127.0.8.14"_s);
    RawClient client(hall.Address);
    client.Send(THello{}, 0);
    client.Next();
    client.Send(TCodedMessage{1, "KEEPALIVE!"}, 2);
    // Keep-alive code 1 is answered with a coded reply that echoes the code and the text under
    // request id 2.
    EXPECT_EQ(client.Next(), (TMessage{2, TCodedReply{1, "KEEPALIVE!"}}));
    client.Send(TCodedMessage{2, "HELLO?"}, 3);
    const TMessage refused = client.Next();
    ASSERT_TRUE(std::holds_alternative<TErrorReply>(refused.Payload));
    // Any other coded message is refused with UnknownCodedMessage.
    EXPECT_EQ(std::get<TErrorReply>(refused.Payload).Code, errorcode::UnknownCodedMessage);
}

TEST(HallDataServer, BuyLimitsAreThoseInForceNow)
{
    hall::TDataSeed seed = TestSeed();
    const QDateTime now = QDateTime::currentDateTime();
    // The first limit runs from yesterday to tomorrow; the second ended five days ago. Only the
    // first is in force.
    seed.BuyLimits = {{u"CENT"_s, 1, u"SOL"_s, now.addDays(-1), now.addDays(1)},
                      {u"CENT"_s, 2, u"TUR"_s, now.addDays(-10), now.addDays(-5)}};
    HallServer hall(u"127.0.8.15"_s, seed);
    serverdata::TdmAsta module;
    ASSERT_TRUE(Connect(module, hall.Address));
    module.acdBuylimits.SetParam(u"buycode"_s, u"CENT"_s);
    bool answered = false;
    module.Open(module.acdBuylimits, [&answered](bool) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    // A first row must exist; on failure, the dataset's last error is shown.
    ASSERT_FALSE(module.acdBuylimits.Eof()) << module.acdBuylimits.LastError().toStdString();
    EXPECT_EQ(module.acdBuylimits.FieldByName(u"BULSPECODE"_s).AsString(), u"SOL"_s);
    EXPECT_EQ(module.acdBuylimits.FieldByName(u"BULTYPE"_s).AsInteger(), 1);
    module.acdBuylimits.Next();
    // After one Next the dataset is at its end, so exactly one limit came back.
    EXPECT_TRUE(module.acdBuylimits.Eof());
}

} // namespace
} // namespace farbidder::test
