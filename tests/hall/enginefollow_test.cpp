// The client's own clock engine following a gateway of the hall: the statuses drive its local
// clock, and its press, named by its own step, buys the lot at that step's price.
#include "common/eventloop.h"
#include "common/faketimer.h"
#include "engine/clockengine.h"
#include "hallfixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace farbidder::hall {
namespace {

using namespace Qt::StringLiterals;
using test::waitUntil;

TEST(EngineFollowsTheHall, APressAtTheEnginesStepBuysAtThatPrice)
{
    QTemporaryDir dir;
    const QString catalogue = dir.filePath(u"lots.txt"_s);
    {
        QFile file(catalogue);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One lot with its optional fields left empty: clock 1, sale method D, lot 12, minimum 800
        // and starting price 1100.
        file.write("Kesta#1#D#1#12#Ar Mor##800#1100#Sole#2##Entier#30.0#3#SOL#1##E#######\n");
    }
    THallConfig config = test::TestHallConfig(41);
    config.Catalogue = catalogue;
    test::FakeTimers hallTimers;
    test::FakeTimers hallStepTimers;
    // One time source for both the hall and the engine, so the age of a press is measured the same
    // way on both sides.
    std::chrono::steady_clock::time_point now{std::chrono::seconds(5)};
    THallEnvironment environment = THallEnvironment::System();
    environment.Timers = hallTimers.Factory();
    environment.StepTimers = hallStepTimers.Factory();
    environment.Ticks = [&now] { return now; };
    THall hall(config, environment);
    hall.Log().ToStandardOutput = false;
    QString error;
    ASSERT_TRUE(hall.Start(error)) << error.toStdString();
    test::FakeTimers::Timer& hallStep = *hallStepTimers.All()[0];
    // The test takes the timers by the order the hall created them: the first step timer and the
    // second phase timer are the ones that move clock 1.
    test::FakeTimers::Timer& hallPhase = *hallTimers.All()[1];

    test::TestBuyer buyer("ACH1001", "127.0.10.46", false);
    ASSERT_TRUE(buyer.JoinCentral(config));
    buyer.Login(config, "MAREE");
    ASSERT_TRUE(waitUntil([&] { return !buyer.loginResults.isEmpty(); }));

    test::FakeTimers engineTimers;
    test::FakeTimers stepTimers;
    engine::TEngineEnvironment engineEnvironment = engine::TEngineEnvironment::System();
    engineEnvironment.LogDirectory = dir.path();
    engineEnvironment.Timers = engineTimers.Factory();
    engineEnvironment.StepTimers = stepTimers.Factory();
    engineEnvironment.Ticks = [&now] { return now; };
    engine::TOmhoogDraaiEngine engine(engineEnvironment);
    int starts = 0;
    QByteArrayList winners;
    engine.OnKlokStart = [&](const QByteArray&, const QByteArray&, int) { ++starts; };
    engine.SetOnOmhoogdraaiWinnaar(
        [&](const QByteArray&, const QByteArray&, const QByteArray&, const QByteArray& cluster,
            const QByteArray& code, int price,
            int) { winners.append(cluster + '/' + code + '/' + QByteArray::number(price)); });
    engine.LinkMessageManager(buyer.component, engine::TOmhoogDraaiEngine::OffSiteBuyerRole, "TAV");
    engine.GatewayClusterID = config.Gateways[0].NetworkId;
    engine.SetHallBuyerId("1001#PECHEUR");
    buyer.JoinGateway(config.Gateways[0]);
    engine.AddGatewayRoute(2, "InternetBuyer", "GEngine");
    engine.RequestCurrentLot();
    ASSERT_TRUE(waitUntil([&] { return engine.Params.LotNumber == "12"; }));

    hallPhase.Fire(); // the clock starts down from 1100
    ASSERT_TRUE(waitUntil([&] { return starts == 1; }));
    // Each step moves the shared time by 30 ms and fires the engine's step before the hall's, so
    // both clocks show the same price. Four steps of 10 from 1100 give 1060.
    for (int step = 0; step < 4; ++step) {
        now += std::chrono::milliseconds(30);
        stepTimers.All().front()->Fire();
        hallStep.Fire();
    }
    EXPECT_EQ(engine.Params.Price, 1060);
    // The press is named by the engine's own step, so it buys at 1060 wherever the hall has got to
    // when the press arrives.
    engine.KeyStateChanged(32, engine::TDrukKnopState::dsPressed);
    ASSERT_TRUE(
        waitUntil([&] { return hall.Clock(1)->State().Mode == engine::TKlokStatus::ksStopped; }));
    hallPhase.Fire(); // the press window closes
    ASSERT_TRUE(waitUntil([&] { return !winners.isEmpty(); }));
    // Cluster, then the hall buyer id given to SetHallBuyerId, then the price.
    EXPECT_EQ(winners.front(), "ACH1001/1001#PECHEUR/1060");
    EXPECT_EQ(hall.Clock(1)->Lots().front().Outcome, TLotOutcome::Sold);
}

} // namespace
} // namespace farbidder::hall
