// What the central system and the gateway engines say over the clock protocol, turned into the
// screen's and the main window's terms.
#include "client/clockcontroller.h"
#include "engine/buykeyvalues.h"
#include "engine/pricebrackets.h"
#include "protocol/gatewayroutes.h"

namespace farbidder::app {

using namespace Qt::StringLiterals;
using protocol::TClockApplicationType;

namespace {

// Only clocks 1 and 2 are hall clocks; clock 0 and every out-of-range number fail, so a passing
// number indexes the three clock states and buyAllowed_ as a hall entry.
bool IsHallClock(int clock)
{
    return clock == 1 || clock == 2;
}

// Clock 0 stands for "no clock" and has its own per-clock state; anything else is refused.
void CheckClockNumber(int clock, const char* message)
{
    // Throws before any indexing, e.g. CheckClockNumber(3, "ClockInfo") throws "ClockInfo: clock 3
    // is not a clock of the hall"; clock 0 passes.
    if (clock < 0 || clock > 2)
        throw EKlokError(QByteArray(message + QByteArray(": clock ") + QByteArray::number(clock) +
                                    " is not a clock of the hall")
                             .toStdString());
}

} // namespace

void TdmKlok::WireComponent()
{
    protocol::TVILOSqErLo& c = component_;
    // One handler serves both the unicast and the multicast clock information, so either path
    // updates the clock state the same way; the unused fields are dropped here.
    const auto clockInfo =
        WhenAttached([this](const QByteArray&, const QByteArray&, int clock,
                            const QByteArray& auctionName, const QByteArray&, bool,
                            const QByteArray& ipAddressClock, const QByteArray& gatewayPrivateIp,
                            bool, const QByteArray& clusterId, const QByteArray&) {
            ClockInfo(clock, auctionName, ipAddressClock, gatewayPrivateIp, clusterId);
        });
    c.OnClockInfoUnicast = clockInfo;
    c.OnClockInfoMulticast = clockInfo;
    const auto clockSettings = WhenAttached(
        [this](const QByteArray&, const QByteArray&, int clock, int upSpeed, int downSpeed,
               int setBackSteps, int good, int average, int poor, int maxInputTime) {
            // The clock settings carry no price mode or current price, so mode 1 and price 0 are
            // passed; the final 1 fills the reserved parameter that ApplyClockSettings ignores,
            // and settings for a clock not followed change nothing.
            logic_->ApplyClockSettings(clock, upSpeed, downSpeed, setBackSteps, 1, 0, good, average,
                                       poor, maxInputTime, 1);
        });
    c.OnClockSettingsUnicast = clockSettings;
    c.OnClockSettingsMulticast = clockSettings;
    // An offer only marks activity: ClockActivity clears the clock's Closed flag and highlights
    // its button if it had been closed.
    c.OnActualOffer = WhenAttached([this](const QByteArray&, const QByteArray&, int clock,
                                          auto&&...) { logic_->ClockActivity(clock); });
    c.OnAuctionClosed = WhenAttached([this](const QByteArray&, const QByteArray&, int clock,
                                            int endingTime) { AuctionClosed(clock, endingTime); });
    c.OnCheckAliveAnswer = WhenAttached(
        [this](const QByteArray&, const QByteArray&, auto&&...) { CheckAliveAnswered(); });
    c.OnLineCheckAnswer = WhenAttached(
        [this](const QByteArray&, const QByteArray&, auto&&...) { LineCheckAnswered(); });
    // The buyer reads why before he is logged out.
    c.OnLogOffFarbidder = WhenAttached([this](const QByteArray&, const QByteArray&, auto&&...) {
        host_->ShowWarning(Text(u"@ForcedLogoff"_s), [this] { host_->Logout(); });
    });
    c.OnOutOfSync = WhenAttached([this](const QByteArray&, const QByteArray&) {
        host_->ShowWarning(Text(u"@OutOfSync"_s));
    });
    c.OnZephLoginRequest =
        WhenAttached([this](const QByteArray&, const QByteArray&, auto&&...) { RequestRelogin(); });
    c.OnGotoClockZero = WhenAttached(
        [this](const QByteArray&, const QByteArray&, int clock) { GotoClockZero(clock); });
    c.OnPriceChange = WhenAttached(
        [this](const QByteArray&, const QByteArray&, int clock, int price, int stepValue) {
            // A step the engine does not accept is reported back as out of range, and neither the
            // price nor the step reaches the screen.
            if (!engine::IsValidStep(stepValue))
                return RefuseNumber("the StepValue of a price change", stepValue);
            logic_->ShowClockPrice(clock, price, stepValue);
        });
    c.OnPauseMessage = WhenAttached([this](const QByteArray&, const QByteArray&, int,
                                           const QByteArray& pauseText) { ShowPause(pauseText); });
    c.OnBuyerAgreement =
        WhenAttached([this](const QByteArray&, const QByteArray&, int clock, int price,
                            const QByteArray& buyerId, int subNr, const QByteArray& clusterId) {
            Screen().ShowBuyerAgreement(buyerId, clock, clusterId, price, subNr);
        });
    c.OnCreditLimit = WhenAttached([this](const QByteArray&, const QByteArray&, int,
                                          const QByteArray& buyerId, bool locked, int limit) {
        // Credit limits concern only a slave; without one they are dropped.
        if (slave_)
            slave_->CreditLimit(buyerId, locked, limit);
    });
    c.OnClockBuyerData = WhenAttached(
        [this](const QByteArray&, const QByteArray&, const QByteArray& clusterId, int clock,
               const QByteArray& buyerId, bool allowed, const QByteArray& extraData) {
            ClockBuyerData(clusterId, clock, buyerId, allowed, extraData);
        });
    // Not wrapped in WhenAttached. When the gateway line opens, the engine asks for the current
    // lot; when the central general line opens, OnCentralJoined is raised if assigned.
    c.OnNewUdpunicastConnection = [this](int connectionId, const QByteArray&, const QByteArray&) {
        if (connectionId == protocol::kGatewayConnectionId)
            engine_.RequestCurrentLot();
        else if (connectionId == protocol::kUnicastGeneralId && OnCentralJoined)
            OnCentralJoined();
    };
    // A line that failed is not tried again: the monitoring notices and the buyer logs in anew.
    c.OnConnectionProblem = [](int, const QByteArray&, bool& tryAgain) { tryAgain = false; };
    // Both logs go to LogLine with their arguments reordered to direction, address, text; the
    // error log's number is dropped.
    c.OnUserlevelLog = [this](const QByteArray& address, messaging::TQMXDataDirection direction,
                              const QByteArray& text) { LogLine(direction, address, text); };
    c.OnErrorlog = [this](messaging::TQMXDataDirection direction, const QByteArray& address, int,
                          const QByteArray& text) { LogLine(direction, address, text); };
}

void TdmKlok::ClockInfo(int clock, const QByteArray& auctionName, const QByteArray& ipAddressClock,
                        const QByteArray& gatewayPrivateIp, const QByteArray& clusterId)
{
    // A slave that refuses the clock drops the information before the number check, so a refused
    // clock never throws.
    if (slave_ && !slave_->AcceptsClock(clock))
        return;
    CheckClockNumber(clock, "ClockInfo");
    display::TClockState& state = context_.Clocks[clock];
    state.Available = true;
    state.GatewayClusterId = clusterId;
    if (state.Selected) {
        engine_.GatewayClusterID = clusterId;
        // A LAN buyer uses the gateway's private address, any other the clock's public one. With
        // no address only the registration is made, under the public address; no line is opened
        // and no lot is asked for.
        const QByteArray& gateway = Login.LanBuyer ? gatewayPrivateIp : ipAddressClock;
        if (gateway.isEmpty()) {
            RegisterGateway(ipAddressClock, clusterId);
        } else {
            OpenGatewayLine(gateway);
            RegisterGateway(gateway, clusterId);
            if (slave_)
                slave_->GatewaySetUp(clock);
            engine_.RequestCurrentLot();
        }
    }
    // Every accepted clock is offered in the menu, followed or not.
    host_->ShowClockInMenu(clock, auctionName);
}

// "GatewayCon" to the gateway engine, made anew at every clock information of the followed
// clock (a slave keeps the one it has).
void TdmKlok::OpenGatewayLine(const QByteArray& address)
{
    // Without a slave the old gateway connections and the line check are dropped first, so the
    // check below finds none and a new line is always made; a slave keeps the one it has.
    if (!slave_) {
        protocol::RemoveGatewayConnections(component_);
        ForgetLineCheck();
    }
    // An existing gateway connection is kept as it is, so the route is not added a second time.
    if (component_.Connections().ConnectionById(protocol::kGatewayConnectionId))
        return;
    messaging::TQMXConnectionInfo& line = protocol::AddGatewayConnection(
        component_.Connections(), component_.ApplicationTypes(), address);
    line.NetworkInterface = environment_.NetworkInterface;
    engine_.AddGatewayRoute(protocol::kGatewayConnectionId, "InternetBuyer", "GEngine");
    component_.OpenConnection(protocol::kGatewayConnectionId);
}

void TdmKlok::RegisterGateway(const QByteArray& address, const QByteArray& clusterId)
{
    const QByteArray& own = Login.OwnBuyerNetworkId;
    component_.RegisterApplication(own, TClockApplicationType::GEngine, clusterId, address, {}, 0,
                                   0);
    // The own buyer is registered as a GEngine under the cluster and then linked with 0;
    // GotoClockZero links with 1 to the master network id instead.
    component_.LinkApplication(0, own, TClockApplicationType::GEngine, clusterId);
}

void TdmKlok::AuctionClosed(int clock, int endingTime)
{
    const int active = Screen().GetActiveClock();
    // A slave takes over the closing of the followed clock, and the clock state is then left as it
    // is.
    if (slave_ && clock == active) {
        slave_->ActiveClockClosed(clock);
        return;
    }
    CheckClockNumber(clock, "AuctionClosed");
    // Closed set here is what makes the next offer highlight the button again in ClockActivity.
    host_->MarkClockButton(clock, false);
    display::TClockState& state = context_.Clocks[clock];
    state.Available = false;
    state.Closed = true;
    // Only the followed clock's display is cleared, with the ending time, and its line quality
    // shown anew.
    if (clock == active) {
        Screen().ClearClock(clock, endingTime);
        ShowLineQuality();
    }
}

void TdmKlok::ClockBuyerData(const QByteArray& clusterId, int clock, const QByteArray& buyerId,
                             bool allowed, const QByteArray& extraData)
{
    // The cluster id field is compared, trimmed, with the login buyer id; data for another buyer
    // or a non-hall clock is dropped before buyAllowed_ is indexed.
    if (clusterId.trimmed() != Login.LoginBuyerId || !IsHallClock(clock))
        return;
    display::TClockSlot& slot = context_.Clocks[clock].Slot;
    // E.g. buyer "12" with extra data "A" gives "12#A".
    slot.BuyerText = buyerId + '#' + extraData;
    slot.BuyerId = buyerId;
    buyAllowed_[clock] = allowed;
    logic_->ShowOwnBuyer();
    // The data of the other clock waits until that clock is followed.
    if (clock == Screen().GetActiveClock())
        ApplyBuyerData(clock);
}

// The buyer of the followed clock: the id his presses carry, and whether the buy key takes
// presses at all.
void TdmKlok::ApplyBuyerData(int clock)
{
    // The engine gets the whole "id#extra" text, not the bare buyer id.
    engine_.SetHallBuyerId(context_.Clock(clock).Slot.BuyerText);
    ApplyBuyBlock();
}

// The buy key takes no press while the central system or the gateway blocks this buyer; the
// own-buyer panel is red then, and while the buy-limit check says the lot shown is not for him.
void TdmKlok::ApplyBuyBlock()
{
    // Any active clock that is not a hall clock falls back to entry 0, the "no clock" state.
    const int clock = IsHallClock(Screen().GetActiveClock()) ? Screen().GetActiveClock() : 0;
    // Either block is enough: a buyer allowed by the central system is still blocked while the
    // gateway blocks him.
    engine::BuyKeyValues().BuyBlocked = !buyAllowed_[static_cast<size_t>(clock)] || gatewayBlocked_;
    // The panel follows only the buy-limit result kept for that clock.
    Screen().SetBuyerBlocked(context_.Clocks[static_cast<size_t>(clock)].LotBlocked);
}

void TdmKlok::RefuseNumber(const QByteArray& what, int value)
{
    // The value is sent as decimal text.
    component_.ReportOutOfRange(what, QByteArray::number(value));
}

void TdmKlok::RequestRelogin()
{
    host_->Logout();
    // The relogin timer starts only after the log-out has run.
    relogin_->Start(ReloginDelay);
}

void TdmKlok::GotoClockZero(int clock)
{
    // A slave never leaves its clock this way.
    if (slave_)
        return;
    // Clock -1 asks for a new log-in instead of clock zero.
    if (clock == -1) {
        RequestRelogin();
        return;
    }
    // Already at clock zero: nothing to tear down.
    if (Screen().GetActiveClock() == 0)
        return;
    Screen().ClearLotDisplay();
    // The engine stops before the link to the master and the removal of the gateway lines, so no
    // running clock is left without a line.
    engine_.StopClock();
    clockRunning_ = false;
    component_.LinkApplication(1, component_.MasterNetworkId, TClockApplicationType::GEngine,
                               engine_.GatewayClusterID);
    protocol::RemoveGatewayConnections(component_);
    ForgetLineCheck();
    Screen().ClearClock(Screen().GetActiveClock(), 0);
    // Both hall clocks become unavailable and not closed, so the next offer on either does not
    // highlight its button as reopened.
    for (int hallClock : {1, 2}) {
        context_.Clocks[hallClock].Available = false;
        context_.Clocks[hallClock].Closed = false;
    }
    component_.SendClockChange(Login.CentralNetworkId, Login.OwnBuyerNetworkId, clock, 0, true);
    clockSteppingEnabled_ = false;
    // With the gateway block dropped, ApplyBuyBlock recomputes the key block from the central
    // system's buyer data alone.
    gatewayBlocked_ = false;
    ApplyBuyBlock();
    // The line quality goes to 0 and the buy key is switched with it.
    logic_->ShowConnectionLost();
}

void TdmKlok::ShowPause(const QByteArray& pauseText)
{
    Screen().StartPause();
    // Each '|'-separated part becomes one pause line, e.g. "Pause|Back soon" gives two; an empty
    // text gives one empty line.
    for (const QByteArray& line : pauseText.split('|'))
        Screen().AddPauseLine(line);
}

} // namespace farbidder::app
