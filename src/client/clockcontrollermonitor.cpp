// The watch on the line: a CheckAlive to the central system every 30 s (again every 3 s while
// unanswered), a LineCheck to the followed clock's gateway engine at the same passes, and the
// line-quality light and the buy key that follow from the answers.
//
// The light shows only what was measured. A LineCheck still unanswered at a pass counts as the
// time it has waited so far, so a silent gateway line turns the light bad and the buy key off.
// A central system that stops answering ends the session after three rounds, unless the buyer
// is watching the clock: then the session stays, but the central-status panel and the light show
// the bad line and the buy key is off until the answers come back.
#include "client/clockcontroller.h"

#include <limits>

namespace farbidder::app {

using namespace Qt::StringLiterals;

const QString TdmKlok::SilentCentralStatus = u"---"_s;

namespace {

constexpr int kBadLineQuality = 4;

int Fit32(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}

} // namespace

int TdmKlok::ElapsedMs(TimePoint start) const
{
    return Fit32(
        std::chrono::round<std::chrono::milliseconds>(environment_.Ticks() - start).count());
}

// Only a session has a line to watch.
void TdmKlok::StartConnectionMonitor()
{
    if (!Attached() || !LoggedIn)
        return;
    // A buyer in the hall's LAN sends no line checks: his line counts as good for as long as
    // the central system answers.
    if (Login.LanBuyer)
        context_.RoundTripMs = 0;
    MonitoringPass(false);
    if (!checkAlive_->IsActive())
        checkAlive_->Start(CheckAliveInterval);
}

void TdmKlok::StopConnectionMonitor()
{
    checkAlive_->Stop();
    checkAliveTimeout_->Stop();
    checkAliveState_ = 0;
    checkAliveFailures_ = 0;
    centralSilent_ = false;
    ForgetLineCheck();
    context_.RoundTripMs = -1;
}

void TdmKlok::ForgetLineCheck()
{
    lineCheckState_ = 2;
    lineCheckResent_ = false;
}

void TdmKlok::MonitoringPass(bool byTimer)
{
    if (byTimer) {
        checkAliveFailures_ = checkAliveState_ == 1 ? checkAliveFailures_ + 1 : 0;
        if (checkAliveFailures_ >= BadLineRounds) {
            if (!host_->IsClockScreenActive()) {
                EndSessionForBadLine();
                return;
            }
            if (!centralSilent_) {
                centralSilent_ = true;
                Screen().SetCentralStatus(SilentCentralStatus);
                LogLine(messaging::TQMXDataDirection::Internal, {},
                        "the central system does not answer: the line is shown bad");
            }
        }
        component_.SendCheckAlive(Login.CentralNetworkId, Login.OwnBuyerNetworkId);
        checkAliveState_ = 1;
        checkAliveTimeout_->Start(CheckAliveAnswerWait);
    }
    const int active = Screen().GetActiveClock();
    if (lineCheckState_ == 1)
        CountUnansweredLineCheck(active);
    ShowLineQuality();
    if (!Login.LanBuyer && active != 0) {
        const display::TClockState& clock = context_.Clock(active);
        component_.SendLineCheck(clock.GatewayClusterId, Login.OwnBuyerNetworkId,
                                 clock.Slot.BuyerId, Fit32(context_.RoundTripMs));
        // A check still unanswered keeps its start: its answer measures the whole wait.
        if (lineCheckState_ != 1)
            lineCheckStart_ = environment_.Ticks();
        else if (byTimer)
            lineCheckResent_ = true;
        lineCheckState_ = 1;
    }
    asta_.SendKeepAlive();
}

// The line is at least as slow as the unanswered check has waited. The wait counts once it is
// longer than the last measured round trip, or with nothing measured yet than a good line takes:
// a short wait proves nothing good.
void TdmKlok::CountUnansweredLineCheck(int activeClock)
{
    const qint64 waited = ElapsedMs(lineCheckStart_);
    const qint64 known = context_.RoundTripMs >= 0 ? context_.RoundTripMs
                                                   : context_.Clock(activeClock).GoodConnection;
    if (waited > known)
        context_.RoundTripMs = waited;
}

void TdmKlok::CheckAliveAnswerOverdue()
{
    checkAliveTimeout_->Stop();
    if (checkAliveState_ != 1)
        return;
    // The 30 s period starts again from this pass.
    if (checkAlive_->IsActive()) {
        checkAlive_->Stop();
        checkAlive_->Start(CheckAliveInterval);
    }
    MonitoringPass(true);
}

void TdmKlok::EndSessionForBadLine()
{
    StopConnectionMonitor();
    LogLine(messaging::TQMXDataDirection::Internal, {},
            "the central system does not answer: the session ends");
    host_->Logout();
    Screen().ShowConnectionLost();
    host_->ShowWarning(Text(u"@msgBadConnection"_s), [this] { host_->Terminate(); });
}

void TdmKlok::CheckAliveAnswered()
{
    checkAliveState_ = 2;
    checkAliveTimeout_->Stop();
    if (!centralSilent_)
        return;
    centralSilent_ = false;
    checkAliveFailures_ = 0;
    Screen().SetCentralStatus(u"OK"_s);
    ShowLineQuality();
}

void TdmKlok::LineCheckAnswered()
{
    // An answer nobody waits for (a late duplicate, or one over a line since replaced) measures
    // nothing.
    if (lineCheckState_ != 1)
        return;
    lineCheckState_ = 2;
    context_.RoundTripMs = ElapsedMs(lineCheckStart_);
    ShowLineQuality();
    // That answer measured the time the line was away, not the line as it is now: measure again
    // at once, so that a line that came back shows good (and buys) within one round trip.
    if (lineCheckResent_) {
        lineCheckResent_ = false;
        MonitoringPass(false);
    }
}

void TdmKlok::ShowLineQuality()
{
    if (Screen().GetActiveClock() == 0)
        logic_->ShowConnectionLost();
    else if (centralSilent_)
        logic_->ShowConnectionQuality(kBadLineQuality);
    else
        logic_->UpdateConnectionQuality();
}

} // namespace farbidder::app
