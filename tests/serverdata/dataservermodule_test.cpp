/*
 * Checks the TdmAsta client module against a HallServer, a SilentServer sending a chosen greeting,
 * and a bare QTcpServer that never answers. FakeTimers replaces real timers, so a time-out is
 * found by its interval and fired on demand. The tests cover reading the list base URL and buyer
 * rights, a later rights check superseding an earlier one, and errors from datasets and
 * connections. They also bound connecting and greeting, and check the keep-alive, open time-outs,
 * and an open answered when the connection drops.
 */
#include "common/eventloop.h"
#include "common/faketimer.h"
#include "serverdata/servererror.h"
#include "serverdata/codec.h"
#include "serverdata/dataservermodule.h"
#include "serverdata/hallfixture.h"

#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace farbidder::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using serverdata::EAstaError;
using serverdata::TdmAsta;

TEST(TdmAsta, ReadsTheListBaseAddressFromTheParameterTable)
{
    HallServer hall(u"127.0.8.1"_s);
    TdmAsta module;
    // Before any connection the URL is empty.
    EXPECT_TRUE(module.ListBaseUrl().isEmpty());
    ASSERT_TRUE(Connect(module, hall.Address));
    // An empty string means success, and the URL is then stored in the module.
    EXPECT_EQ(ReadListBaseUrl(module), QString());
    EXPECT_EQ(module.ListBaseUrl(), u"http://lists.test/list.asp?Auction=TAV"_s);
}

TEST(TdmAsta, ListBaseAddressKeepsItsValueWhenItCannotBeRead)
{
    TdmAsta module;
    module.SetListBaseUrl(u"http://kept/"_s);
    // Without a connection the read fails and the old value stays.
    const QString error = ReadListBaseUrl(module);
    EXPECT_TRUE(error.contains(u"not connected to the data server"_s)) << error.toStdString();
    EXPECT_EQ(module.ListBaseUrl(), u"http://kept/"_s);
}

TEST(TdmAsta, BuyerMayBuyWhenAuthorisedAndNotHeldByHisLimit)
{
    HallServer hall(u"127.0.8.2"_s);
    TdmAsta module;
    ASSERT_TRUE(Connect(module, hall.Address));
    const struct {
        const char* buyer;
        bool allowed;
    } cases[] = {{"NOCRED", false}, {"CENT", true}, {"FREE", true}, {"BANNED", false}};
    for (const auto& c : cases)
        EXPECT_EQ(Allowed(module, QString::fromLatin1(c.buyer)), c.allowed) << c.buyer;
}

TEST(TdmAsta, BuyerWithoutARowReusesThePreviousRights)
{
    HallServer hall(u"127.0.8.3"_s);
    TdmAsta module;
    ASSERT_TRUE(Connect(module, hall.Address));
    // With no earlier rights, a buyer without a row is refused. After FREE (allowed) he is
    // allowed, and after BANNED (refused) he is refused: the last rights are reused.
    EXPECT_EQ(Allowed(module, u"NOBODY"_s), false) << "first check without a row";
    ASSERT_EQ(Allowed(module, u"FREE"_s), true);
    EXPECT_EQ(Allowed(module, u"NOBODY"_s), true);
    ASSERT_EQ(Allowed(module, u"BANNED"_s), false);
    EXPECT_EQ(Allowed(module, u"NOBODY"_s), false);
}

TEST(TdmAsta, FailedRightsCheckNeverGrantsAndKeepsTheLastRights)
{
    auto hall = std::make_unique<HallServer>(u"127.0.8.4"_s);
    TdmAsta module;
    QStringList errors;
    module.OnError = [&](const QString& text) { errors.append(text); };
    ASSERT_TRUE(Connect(module, hall->Address));
    ASSERT_EQ(Allowed(module, u"FREE"_s), true);
    // Destroying the hall closes the connection from the server side.
    hall.reset();
    ASSERT_TRUE(waitUntil([&] { return !module.AstaConnection.Active(); }));

    // The check fails with false, OnError is called exactly once, and BuyerRights stay those read
    // for FREE.
    EXPECT_EQ(Allowed(module, u"FREE"_s), false);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(u"the rights of buyer FREE could not be read"_s))
        << errors[0].toStdString();
    EXPECT_TRUE(module.BuyerRights().Authorized);
    EXPECT_FALSE(module.BuyerRights().LimitActive);
}

// The clock screen shows another lot before the first lot's answer came: the later check takes
// over, and the first is never answered, so it cannot take the later buyer's row for its own.
TEST(TdmAsta, ALaterCheckSupersedesOneStillWaiting)
{
    HallServer hall(u"127.0.100.11"_s);
    TdmAsta module;
    QStringList errors;
    module.OnError = [&](const QString& text) { errors.append(text); };
    ASSERT_TRUE(Connect(module, hall.Address));
    QStringList answers;
    // Both checks are sent before either answer can arrive.
    module.IsBuyerAllowed(u"BANNED"_s, {}, 0,
                          [&](bool allowed) { answers << u"BANNED %1"_s.arg(allowed); });
    module.IsBuyerAllowed(u"FREE"_s, {}, 0,
                          [&](bool allowed) { answers << u"FREE %1"_s.arg(allowed); });
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); }));
    // The extra pumping gives a late answer for BANNED time to show up.
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(answers, QStringList{u"FREE 1"_s});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST(TdmAsta, UnknownDatasetIsAnErrorOfTheDataset)
{
    HallServer hall(u"127.0.8.5"_s);
    TdmAsta module;
    ASSERT_TRUE(Connect(module, hall.Address));
    std::optional<bool> active;
    // This server does not know spgetbuttoninfo, so the callback gets false.
    module.Open(module.spgetbuttoninfo, [&](bool answered) { active = answered; });
    ASSERT_TRUE(waitUntil([&] { return active.has_value(); }));
    EXPECT_FALSE(*active);
    EXPECT_TRUE(module.spgetbuttoninfo.LastError().contains(u"is not known"_s));
    EXPECT_TRUE(module.AstaConnection.Active()) << "one refused request keeps the connection";
}

TEST(TdmAsta, ServerBreakingTheProtocolEndsTheConnectionWithAClearError)
{
    using namespace serverdata;
    // A default welcome, sent twice for the second-welcome case.
    const QByteArray welcome = EncodeFrame({0, TWelcome{}});
    // Each greeting breaks one rule. The garbage body announces 2 bytes, and the kind byte it
    // gives is one the codec does not know.
    const struct {
        const char* name;
        QByteArray greeting;
        const char* error;
    } cases[] = {
        {"huge length", QByteArray(4, '\xFF'), "sent a bad frame: frame length 4294967295"},
        {"garbage body", QByteArray("\0\0\0\2\x42\x42", 6), "sent a malformed message"},
        {"other version", EncodeFrame({0, TWelcome{2, "future"}}), "speaks protocol version 2"},
        {"refused", EncodeFrame({0, TErrorReply{errorcode::Malformed, "go away"}}),
         "refused the connection: go away"},
        {"second welcome", welcome + welcome, "sent an unexpected welcome"},
    };
    for (const auto& c : cases) {
        // The same address is used each time; the server is destroyed at the end of each pass
        // before the next one binds.
        SilentServer server(u"127.0.8.17"_s, c.greeting);
        TdmAsta module;
        module.AstaConnection.SetAddress(server.Address);
        module.AstaConnection.SetActive(true);
        ASSERT_TRUE(waitUntil([&] { return !module.AstaConnection.LastError().isEmpty(); }))
            << c.name;
        EXPECT_FALSE(module.AstaConnection.Active()) << c.name;
        EXPECT_TRUE(module.AstaConnection.LastError().contains(QLatin1String(c.error)))
            << c.name << ": " << module.AstaConnection.LastError().toStdString();
    }
}

TEST(TdmAsta, ConnectionThatCannotBeMadeSaysWhereItFailed)
{
    TdmAsta module;
    int changes = 0;
    // Counts active changes; a failed attempt must report exactly one.
    module.AstaConnection.OnActiveChange = [&] { ++changes; };
    // Nothing listens here, so the error must start with the address and port.
    module.AstaConnection.SetAddress(u"127.0.8.16"_s);
    module.AstaConnection.SetActive(true);
    ASSERT_TRUE(waitUntil([&] { return !module.AstaConnection.LastError().isEmpty(); }));
    EXPECT_TRUE(module.AstaConnection.LastError().startsWith(u"data server 127.0.8.16:9000: "_s))
        << module.AstaConnection.LastError().toStdString();
    EXPECT_FALSE(module.AstaConnection.Active());
    EXPECT_EQ(changes, 1);
}

// A server that takes the connection and never greets must not hold the client for ever: the
// log-in has to hear that the connection could not be made, and why.
TEST(TdmAsta, ConnectAndGreetingAreBoundedAndSayWhy)
{
    QTcpServer mute; // the kernel takes the connections; nobody ever answers
    ASSERT_TRUE(mute.listen(QHostAddress(u"127.0.75.1"_s), serverdata::wire::kDefaultPort));
    const struct {
        bool letItConnect;
        const char* error;
    } cases[] = {{false, "did not take the connection within 7500 ms"},
                 {true, "did not answer the hello within 7500 ms"}};
    // Without pumping, the fired bound catches the connect still pending. With 50 ms of pumping
    // the connection is made, and the bound then covers waiting for the welcome.
    for (const auto& c : cases) {
        FakeTimers timers;
        TdmAsta module(timers.Factory());
        serverdata::TAstaClientConnection& line = module.AstaConnection;
        QStringList errors;
        int changes = 0;
        line.OnError = [&](const QString& text) { errors.append(text); };
        line.OnActiveChange = [&] { ++changes; };
        line.SetAddress(u"127.0.75.1"_s);
        line.SetActive(true);
        if (c.letItConnect)
            pumpFor(std::chrono::milliseconds(50));
        // The bounding timer is found by its 7500 ms interval, and firing it stands in for the
        // time passing.
        FakeTimers::Timer* bound = timers.WithInterval(std::chrono::milliseconds(7500));
        ASSERT_NE(bound, nullptr) << c.error;
        bound->Fire();
        EXPECT_FALSE(line.Active());
        // Exact text: address and port, then the case's reason, with no colon between them.
        EXPECT_EQ(line.LastError(), u"data server 127.0.75.1:9000 "_s + QLatin1String(c.error));
        EXPECT_EQ(errors, QStringList{line.LastError()});
        // OnError fires once with the same text as LastError.
        EXPECT_EQ(changes, 1) << "the log-in hears that the attempt ended";
    }
}

TEST(TdmAsta, ActivatingAgainWhileConnectingStartsAfresh)
{
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress(u"127.0.75.2"_s), serverdata::wire::kDefaultPort));
    HallServer hall(u"127.0.75.3"_s);
    FakeTimers timers;
    TdmAsta module(timers.Factory());
    module.AstaConnection.SetAddress(u"127.0.75.2"_s);
    module.AstaConnection.SetActive(true);
    // The first attempt waits for a welcome; Connect then starts over against the hall.
    pumpFor(std::chrono::milliseconds(50)); // waiting for a welcome that never comes
    ASSERT_TRUE(Connect(module, hall.Address));
    EXPECT_TRUE(module.AstaConnection.LastError().isEmpty());
    // No fake timer remains from either attempt.
    EXPECT_TRUE(timers.All().empty()) << "the bound ends once the connection is active";
    EXPECT_EQ(ReadListBaseUrl(module), QString());
    EXPECT_EQ(module.ListBaseUrl(), u"http://lists.test/list.asp?Auction=TAV"_s);
}

TEST(TdmAsta, KeepAliveIsAnsweredByTheServer)
{
    HallServer hall(u"127.0.8.6"_s);
    TdmAsta module;
    ASSERT_TRUE(Connect(module, hall.Address));
    // Three keep-alives, each given 50 ms to be answered.
    for (int pass = 0; pass < 3; ++pass) {
        module.SendKeepAlive();
        pumpFor(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(module.AstaConnection.Active());
}

// The line watch may pass twice within one round trip (the log-in and the first clock followed):
// one keep-alive is in flight at a time, and only one left unanswered for as long as a query may
// take counts as a lost line.
TEST(TdmAsta, OneKeepAliveInFlightAndOnlyAnUnansweredOneEndsTheConnection)
{
    SilentServer silent(u"127.0.100.10"_s);
    FakeTimers timers;
    TdmAsta module(timers.Factory());
    ASSERT_TRUE(Connect(module, silent.Address));
    module.SendKeepAlive();
    pumpFor(std::chrono::milliseconds(50));
    // Sent while the first keep-alive is still unanswered, it must not end the connection.
    module.SendKeepAlive();
    EXPECT_TRUE(module.AstaConnection.Active()) << module.AstaConnection.LastError().toStdString();

    // The keep-alive answer uses the kOpenWait bound. Firing it ends the connection with the exact
    // message below.
    FakeTimers::Timer* answer = timers.WithInterval(TdmAsta::kOpenWait);
    ASSERT_NE(answer, nullptr);
    answer->Fire();
    EXPECT_FALSE(module.AstaConnection.Active());
    EXPECT_EQ(module.AstaConnection.LastError(),
              u"data server 127.0.100.10:9000 did not answer the keep-alive within 7500 ms"_s);
}

// Nothing waits for an answer: the open returns at once, and its answer comes as an event, or
// the time-out gives it up.
TEST(TdmAsta, AnOpenIsAnsweredLaterOrGivenUpAfterItsTime)
{
    SilentServer silent(u"127.0.100.12"_s);
    FakeTimers timers;
    TdmAsta module(timers.Factory());
    ASSERT_TRUE(Connect(module, silent.Address));
    std::optional<bool> active;
    // Open returns before any answer.
    module.Open(module.acdGetLijstUrl, [&](bool answered) { active = answered; });
    EXPECT_FALSE(active.has_value());
    EXPECT_TRUE(module.acdGetLijstUrl.Opening());
    FakeTimers::Timer* wait = timers.WithInterval(TdmAsta::kOpenWait);
    ASSERT_NE(wait, nullptr);
    // Firing the wait answers the callback with false, leaves the dataset inactive so FieldByName
    // throws, and records the time-out.
    wait->Fire();
    EXPECT_EQ(active, false);
    EXPECT_FALSE(module.acdGetLijstUrl.Active());
    EXPECT_THROW(module.acdGetLijstUrl.FieldByName(u"Url"_s), EAstaError);
    EXPECT_TRUE(module.acdGetLijstUrl.LastError().contains(u"within 7500 ms"_s));
}

TEST(TdmAsta, AnOpenIsAnsweredAtOnceWhenTheConnectionDrops)
{
    auto hall = std::make_unique<SilentServer>(u"127.0.8.9"_s);
    FakeTimers timers;
    TdmAsta module(timers.Factory());
    ASSERT_TRUE(Connect(module, hall->Address));
    std::optional<bool> active;
    module.Open(module.sploginFarbidder, [&](bool answered) { active = answered; });
    // The server goes away while the open is pending. The callback gets false without any timer
    // firing.
    hall.reset();
    ASSERT_TRUE(waitUntil([&] { return active.has_value(); }));
    EXPECT_FALSE(*active);
    EXPECT_FALSE(module.AstaConnection.Active());
    // The open's wait timer has been stopped by then.
    EXPECT_FALSE(timers.WithInterval(TdmAsta::kOpenWait)->IsActive());
}

} // namespace
} // namespace farbidder::test
