// What the clock engine reports of the followed clock, shown on the clock screen.
#include "client/clockcontroller.h"

#include <limits>

namespace farbidder::app {

using engine::TAuctionParameters;
using engine::TDrukKnopState;
using engine::TSpinDirection;

// Every handler except OnKlokStop goes through WhenAttached, so a stopped clock clears
// clockRunning_ even before the screen and host are attached.
void TdmKlok::WireEngine()
{
    engine::TOmhoogDraaiEngine& e = engine_;
    e.OnKlokStart = WhenAttached([this](auto&&...) { KlokStart(); });
    e.OnKlokStop = [this](auto&&...) { clockRunning_ = false; };
    e.OnInternalKlokStap = WhenAttached([this](auto&&...) { KlokStep(); });
    e.OnOmhoogDraaiStatus = WhenAttached(
        [this](const QByteArray&, const TAuctionParameters& status) { ShowStatus(status); });
    e.SetOnOmhoogdraaiWinnaar(WhenAttached(
        [this](const QByteArray&, const QByteArray&, const QByteArray&, const QByteArray& clusterId,
               const QByteArray& buyer, int price, int) { ShowWinner(buyer, clusterId, price); }));
    e.OnOmhoogDraaiLot =
        WhenAttached([this](const QByteArray&, const QByteArray&, const QByteArray&,
                            const QByteArray& lotData) { ShowLot(lotData); });
    e.OnOmhoogDraaiNextLots =
        WhenAttached([this](const QByteArray&, const QByteArray&, const QByteArray& nextLotData) {
            Screen().ShowLotData(1, -1, nextLotData);
            if (slave_)
                slave_->NextLots(nextLotData);
        });
    e.OnOmhoogDraaiTransactie = WhenAttached(
        [this](const QByteArray&, const QByteArray&, const QByteArray&,
               const QByteArray& transactions) { Screen().ShowTransactions(transactions); });
    e.OnDrukKnopStatus =
        WhenAttached([this](TDrukKnopState state, auto&&...) { ShowPressStatus(state); });
    e.OnOmhoogDraaiDrukkendeKopers =
        WhenAttached([this](const QByteArray&, const QByteArray&, int home, int hall, auto&&...) {
            ShowPressingBuyers(home, hall);
        });
    e.OnBolIndicatie = WhenAttached(
        [this](engine::TBolIdentificatie indication) { ShowBallIndication(indication); });
    e.OnOmhoogDraaiBlockStatus =
        WhenAttached([this](const QByteArray&, const QByteArray&, int blockStatus, auto&&...) {
            ShowBlockStatus(blockStatus);
        });
    e.OnOmhoogDraaiGeneralMessage =
        WhenAttached([this](const QByteArray&, const QByteArray&, const QByteArray& text,
                            int msgType, int msgId) {
            Screen().ShowGeneralMessage(msgId, text);
            if (slave_)
                slave_->GeneralMessage(text, msgType, msgId);
        });
}

// A slave relay is told of the start; without one, the push-button board is switched off.
void TdmKlok::KlokStart()
{
    if (slave_)
        slave_->KlokStart();
    else
        localBuyers_.SetEnabled(false);
    // KlokStep shows prices only from here on; SelectClock and the lot data undo the running
    // state.
    clockSteppingEnabled_ = true;
    clockRunning_ = true;
    logic_->PassPressStatus(2, {});
    // Upwards the gateway learns the key state from the step reports: the first goes out now.
    if (engine_.Params.Direction == TSpinDirection::sdUp)
        engine_.SendButtonStatus();
    Screen().ClockStarted();
}

void TdmKlok::KlokStep()
{
    // Steps that arrive before KlokStart, or after SelectClock turned stepping off, are ignored.
    if (!clockSteppingEnabled_)
        return;
    if (slave_)
        slave_->KlokStap();
    // The engine's own price and step size are shown on the clock the screen currently follows.
    logic_->ShowClockPrice(Screen().GetActiveClock(), engine_.Params.Price,
                           engine_.Params.StepSize);
}

// The gateway's status belongs to the followed clock, whichever of the two it is.
void TdmKlok::ShowStatus(const TAuctionParameters& status)
{
    const int active = Screen().GetActiveClock();
    logic_->ShowClockPrice(active, status.Price, status.StepSize);
    logic_->ShowWinner(status.BuyerNo, active, status.BuyerCluster, status.Price, 0);
}

void TdmKlok::ShowWinner(const QByteArray& buyer, const QByteArray& clusterId, int price)
{
    logic_->ShowWinner(buyer, Screen().GetActiveClock(), clusterId, price, 0);
    // After a winner, the board's press mode returns to 0.
    localBuyers_.SetPressMode(0);
    if (slave_)
        slave_->Winnaar(buyer, price);
}

void TdmKlok::ShowLot(const QByteArray& lotData)
{
    // A new lot means the clock no longer runs.
    clockRunning_ = false;
    // The lot data ends in two characters that are not part of the lot.
    const QByteArray lot = lotData.left(std::max<qsizetype>(lotData.size() - 2, 0));
    logic_->ShowLotData(1, 0, lot);
    if (slave_)
        slave_->Lot(lot);
}

void TdmKlok::ShowPressingBuyers(int home, int hall)
{
    // Both counts must be 0 or more, and their sum must fit an int: with home 5, hall INT_MAX - 5
    // passes and INT_MAX - 4 is refused.
    if (home < 0)
        return RefuseNumber("the AantalThuiskopers of the buyers pressing", home);
    if (hall < 0 || hall > std::numeric_limits<int>::max() - home)
        return RefuseNumber("the AantalZaalkopers of the buyers pressing", hall);
    logic_->PassPressStatus(2, QString::number(home + hall));
}

void TdmKlok::ShowPressStatus(TDrukKnopState state)
{
    // The press is shown held only when the key is pressed and the sales type is "DM"; otherwise
    // it is shown as 0.
    const bool holding = engine::IsPressed(state) && engine_.Params.SalesType == "DM";
    Screen().ShowPressStatus(holding ? 1 : 0, {});
}

void TdmKlok::ShowBallIndication(int indication)
{
    // The slave relay is told both before and after the screen shows the ball indication, and the
    // relay gets the indication only in the second call.
    if (slave_)
        slave_->BeforeBolIndicatie();
    Screen().ShowBallIndication(indication);
    logic_->PassPressStatus(2, {});
    if (slave_)
        slave_->AfterBolIndicatie(indication);
}

void TdmKlok::ShowBlockStatus(int blockStatus)
{
    // Only status 1 blocks; any other value lifts the block, and ApplyBuyBlock applies the result.
    gatewayBlocked_ = blockStatus == 1;
    ApplyBuyBlock();
}

} // namespace farbidder::app
