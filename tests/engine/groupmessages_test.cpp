/*
 * Tests the engine's message group and the traffic through it, mostly with the EngineTest fixture,
 * where sends are recorded. The cases cover the group's message list and parts, encoding and
 * handling of the pressing-buyers message, and ignored triggers. They also cover dispatch of
 * received messages to the owner's handlers and to the engine's stored values, and the current-lot
 * request. Two tests without the fixture check that an unlinked engine refuses to send. They also
 * check how linking registers the engine in the shared buy-key state and hooks the manager's
 * raw-data log until the engine goes.
 */
#include "engine/enginegroup.h"
#include "enginefixture.h"
#include "messaging/bodycodec.h"

namespace farbidder::test {
namespace {

using namespace engine;

TEST_F(EngineTest, GroupHoldsTheGatewaysFifteenMessagesInOrder)
{
    messaging::TQMXMessageGroupInfo* group = manager_.MessageGroupByName("omhoogdraaigroup");
    ASSERT_NE(group, nullptr);
    QByteArrayList triggers;
    for (const auto& message : group->Messages)
        triggers << message->Trigger;
    // The triggers must appear exactly in this order and with nothing else in the group.
    EXPECT_EQ(triggers.join(','),
              "ODS,ODB,ODZ,ODW,ODL,ODT,ODC,ODN,ODBS,ODRT,ODRS,ODF,ODDK,OGM,OBC");
    const messaging::TQMXMessagesCollectionItem* status = group->Messages.FindByTrigger("ODS");
    EXPECT_EQ(status->messageparts.Count(), 21);
    EXPECT_NE(status->messageparts.FindPart("BuyerdisplayType"), nullptr);
}

TEST_F(EngineTest, PressingBuyersTravelWithAnEmptySecondAuction)
{
    messaging::TQMXMessagesCollectionItem* message = manager_.FindMessageInGroups("ODDK");
    ASSERT_NE(message, nullptr);
    // Six values for the six parts, in order; the empty fifth value is the second auction.
    const QByteArrayList values = {"GE", "TAV", "2", "3", "", "A|B"};
    for (int i = 0; i < message->messageparts.Count(); ++i)
        message->messageparts[i].Value = values[i];
    messaging::TQMXMessageStruc encoded;
    manager_.EncodeMessage(manager_.MessageGroupByName(OmhoogDraaiGroupName), "ODDK", encoded);
    // Each value is followed by the ';' delimiter set in the fixture, so the empty second auction
    // shows as ";;".
    EXPECT_EQ(encoded.Body, "GE;TAV;2;3;;A|B;");
    int total = 0;
    engine_->OnOmhoogDraaiDrukkendeKopers = [&](const QByteArray&, const QByteArray& auction,
                                                int home, int hall, const QByteArray&) {
        EXPECT_EQ(auction, "TAV");
        // home and hall come from the third and fourth parts, 2 and 3, so total becomes 5.
        total = home + hall;
    };
    message->Ontrigger(1, "GE", "BUYER7", message->messageparts, "ODDK", "127.0.0.1", 1);
    EXPECT_EQ(total, 5);
}

TEST_F(EngineTest, TriggersOutsideTheListOrInOtherCaseAreIgnored)
{
    int lots = 0;
    engine_->OnOmhoogDraaiLot = [&](auto&&...) { ++lots; };
    messaging::TQMXMessagesCollectionItem* lot = manager_.FindMessageInGroups("ODL");
    // A lowercase trigger and one outside the list are raised on ODL's own message, yet neither
    // reaches the lot handler.
    lot->Ontrigger(1, "GE", "BUYER7", lot->messageparts, "odl", "127.0.0.1", 1);
    lot->Ontrigger(1, "GE", "BUYER7", lot->messageparts, "ODX", "127.0.0.1", 1);
    EXPECT_EQ(lots, 0);
    // Receiving a buyer count or a confirmation must make the engine send nothing in reply.
    Deliver(trigger::BuyerCount, {{"BuyerCount", "3"}});
    Deliver(trigger::Bevestiging, {{"ButtonPress", "1"}});
    EXPECT_TRUE(sent_.isEmpty());
}

TEST_F(EngineTest, LotNextLotsBracketsAndMessagesReachTheOwner)
{
    QByteArrayList seen;
    engine_->OnOmhoogDraaiLot = [&](const QByteArray& sender, const QByteArray& auction,
                                    const QByteArray& lot, const QByteArray& data) {
        seen << sender + ' ' + auction + ' ' + lot + ' ' + data;
    };
    engine_->OnOmhoogDraaiNextLots = [&](const QByteArray&, const QByteArray&,
                                         const QByteArray& data) { seen << data; };
    engine_->OnOmhoogDraaiTransactie = [&](const QByteArray& sender, const QByteArray& auction,
                                           const QByteArray& lot, const QByteArray& data) {
        seen << sender + ' ' + auction + ' ' + lot + ' ' + data;
    };
    engine_->OnOmhoogDraaiFourchettes = [&](const QByteArray&, const QByteArray&,
                                            const QByteArray& data) { seen << data; };
    engine_->OnOmhoogDraaiClockStatus = [&](const QByteArray& auction, bool status) {
        seen << auction + (status ? " on" : " off");
    };
    engine_->OnOmhoogDraaiGeneralMessage = [&](const QByteArray&, const QByteArray&,
                                               const QByteArray& text, int type, int id) {
        seen << text + ' ' + QByteArray::number(type) + ' ' + QByteArray::number(id);
    };
    // Each delivery reaches exactly one handler, in the order given. The transaction sets no
    // Auction, yet its handler sees "TAV2", which is the value the next-lots delivery just before
    // it carried.
    Deliver(trigger::Lot,
            {{"SenderID", "GE"}, {"Auction", "TAV"}, {"LotNumber", "44"}, {"LotData", "a#b"}});
    Deliver(trigger::NextLots, {{"Auction", "TAV2"}, {"NextLotData", "45#x"}});
    Deliver(trigger::Transactie, {{"SenderID", "GE"}, {"LotNumber", "43"}, {"TransData", "t"}});
    Deliver(trigger::Fourchettes, {{"Fourchettes", "500/5*"}});
    Deliver(trigger::ClockStatus, {{"Auction", "TAV"}, {"Status", "T"}});
    Deliver(trigger::GeneralMessage, {{"Text", "Pause"}, {"MsgType", "2"}, {"MsgId", "9"}});
    EXPECT_EQ(seen, (QByteArrayList{"GE TAV 44 a#b", "45#x", "GE TAV2 43 t", "500/5*", "TAV on",
                                    "Pause 2 9"}));
    // Besides calling the handlers, the engine keeps the lot number, lot data, next-lot data, a
    // valid first price bracket and the general text.
    EXPECT_EQ(engine_->Params.LotNumber, "44");
    EXPECT_EQ(engine_->LotData(), "a#b");
    EXPECT_EQ(engine_->NextLotData(), "45#x");
    EXPECT_TRUE(engine_->PriceBrackets()[0].valid);
    EXPECT_EQ(engine_->GeneralText, "Pause");
}

TEST_F(EngineTest, FailingOwnerHandlerLosesOnlyThatMessage)
{
    engine_->OnOmhoogDraaiLot = [](auto&&...) { throw std::runtime_error("screen gone"); };
    // The exception does not leave Deliver, and the lot number is stored even though the handler
    // threw.
    EXPECT_NO_THROW(Deliver(trigger::Lot, {{"LotNumber", "50"}}));
    EXPECT_EQ(engine_->Params.LotNumber, "50");
}

TEST_F(EngineTest, CurrentLotRequestAsksForLotMinusOne)
{
    // Set directly because no status has been delivered to supply the auction.
    engine_->Params.Auction = "TAV";
    engine_->RequestCurrentLot();
    const QList<SentMessage> sent = SentWith(trigger::Lot);
    ASSERT_EQ(sent.size(), 1);
    // A lot of "-1" with empty data, addressed to "2201GE01", is the request for the current lot.
    EXPECT_EQ(sent.front()["LotNumber"], "-1");
    EXPECT_EQ(sent.front()["LotData"], "");
    EXPECT_EQ(sent.front()["Auction"], "TAV");
    EXPECT_EQ(sent.front().addressee, "2201GE01");
}

TEST(EngineLink, SendingWithoutAManagerIsRefused)
{
    QTemporaryDir logs;
    auto environment = TEngineEnvironment::System();
    environment.LogDirectory = logs.path();
    TOmhoogDraaiEngine engine(environment);
    // The engine was never linked to a manager, so the request must throw std::logic_error with
    // exactly this text. FAIL catches the case where it does not throw.
    try {
        engine.RequestCurrentLot();
        FAIL() << "no error";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Message Manager not assigned!");
    }
}

TEST(EngineLink, LinkingMakesTheEngineTheBuyKeysReceiverUntilItGoes)
{
    QTemporaryDir logs;
    auto environment = TEngineEnvironment::System();
    environment.LogDirectory = logs.path();
    // The "-raw" argument makes the engine copy raw frames into its log file, as checked below.
    environment.Arguments = {QStringLiteral("-raw")};
    messaging::TQMXMessageManager manager;
    QByteArrayList earlier;
    // This hook is set before linking, and the test shows the owner still gets the frames
    // afterwards.
    manager.OnRawdataLog = [&](messaging::TQMXDataDirection, const QByteArray&, int,
                               const QByteArray& frame) { earlier << frame; };
    {
        BuyKeyValues() = {};
        // Zeroed first, so the 32 seen after linking can only come from the engine.
        BuyKeyValues().KeyCode = 0;
        TOmhoogDraaiEngine engine(environment);
        engine.LinkMessageManager(manager, TOmhoogDraaiEngine::OffSiteBuyerRole, "TAV");
        EXPECT_EQ(BuyKeyValues().KeyCode, 32);
        EXPECT_TRUE(static_cast<bool>(BuyKeyValues().Callback));
        // SetDrukToets writes straight through to the shared KeyCode.
        engine.SetDrukToets(0);
        EXPECT_EQ(BuyKeyValues().KeyCode, 0);
        manager.OnRawdataLog(messaging::TQMXDataDirection::Sent, "127.0.6.9", 8528, "FRAME");
        QFile file(engine.Log().FileName());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The log line holds the direction arrow, the address and the frame, but not the port.
        EXPECT_TRUE(file.readAll().endsWith(" | --> 127.0.6.9 FRAME\n"));
    }
    EXPECT_EQ(earlier, QByteArrayList{"FRAME"}) << "the owner's hook still gets the frames";
    // The engine clears the callback it registered when it is destroyed.
    EXPECT_FALSE(static_cast<bool>(BuyKeyValues().Callback));

    // An engine that goes away leaves the key to the engine that took it over since.
    auto first = std::make_unique<TOmhoogDraaiEngine>(environment);
    first->LinkMessageManager(manager, TOmhoogDraaiEngine::OffSiteBuyerRole, "TAV");
    TOmhoogDraaiEngine second(environment);
    second.LinkMessageManager(manager, TOmhoogDraaiEngine::OffSiteBuyerRole, "TAV");
    // The second engine linked later, so destroying the first must leave the second's callback in
    // place.
    first.reset();
    EXPECT_TRUE(static_cast<bool>(BuyKeyValues().Callback));
}

} // namespace
} // namespace farbidder::test
