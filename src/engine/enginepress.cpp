/*
 * Turns buy-key and hall press-count changes into confirmations for the gateway. KeyStateChanged
 * decides whether a change is news and sends it at once. For a DM release it instead starts a
 * debounce, which DebounceElapsed settles later. SetHallPressCount feeds counts through the same
 * path. A block status of 3 sets blockedForLot_, which makes SendButtonStatus report no press
 * until the next clock start.
 */
#include "engine/buykeyvalues.h"
#include "engine/clockengine.h"
#include "engine/partaccess.h"

namespace farbidder::engine {

using namespace parts;

void TOmhoogDraaiEngine::KeyStateChanged(quint16 /*key*/, TDrukKnopState state)
{
    // Outside a running or waiting clock, any key change is reported as a release with reaction 0.
    if (Params.Mode != TKlokStatus::ksRunning && Params.Mode != TKlokStatus::ksWaitForPress) {
        drukStatus_ = TDrukKnopState::dsReleased;
        if (OnDrukKnopStatus)
            OnDrukKnopStatus(TDrukKnopState::dsReleased, Params.Price, 0);
        return;
    }
    const TDrukKnopState prev = drukStatus_;
    // -1 marks an all-state press. DebounceElapsed and SendButtonStatus use it to report
    // dspressedAll.
    afnameAantal_ = IsAllState(state) ? -1 : 1;
    drukStatus_ = state;

    // News is a fresh press or a changed hall count, so going from 1 to 2 buyers while the key is
    // held still counts.
    const bool news = (IsPressed(state) && !IsPressed(prev)) || pressCount_ != prevPressCount_;
    if (!news) {
        // Other releases only update drukStatus_, and they reach the gateway with the next step's
        // button status.
        if (IsPressed(prev) && !IsPressed(state) && Params.SalesType == "DM" &&
            !debounce_->IsActive())
            debounce_->Start(std::chrono::milliseconds(denderTijd_));
        return;
    }

    int reaction = 0;
    if (Params.SalesType == "D") {
        reaction = MillisecondsSinceLastStep();
        // One press per status: the gateway has what it needs to decide.
        BuyKeyValues().KeyArmed = false;
        stepEventsMuted_ = true;
    } else if (Params.Direction == TSpinDirection::sdDown) {
        stepEventsMuted_ = true;
    }
    // In an upward run the key state travels with the next step's report only. The press goes
    // out first: the log line (a clock reading, a file write) must not delay it.
    if ((Params.Direction == TSpinDirection::sdDown && Params.Mode == TKlokStatus::ksRunning) ||
        Params.Mode == TKlokStatus::ksWaitForPress)
        SendConfirmation(static_cast<int>(state), reaction, true, std::max(pressCount_, 1));
    log_.Write("key state : " + QByteArray::number(static_cast<int>(state)) +
               " reaction : " + QByteArray::number(reaction));
    if (OnDrukKnopStatus)
        OnDrukKnopStatus(state, Params.Price, reaction);
}

void TOmhoogDraaiEngine::DebounceElapsed()
{
    debounce_->Stop();
    // The key went down again within the bounce time: the release never happened.
    if (IsPressed(drukStatus_))
        return;
    const int elapsed = MillisecondsSinceLastStep();
    int buttonPress = static_cast<int>(drukStatus_);
    if (Params.Mode != TKlokStatus::ksWaitForPress)
        buttonPress = afnameAantal_ == -1 ? static_cast<int>(TDrukKnopState::dspressedAll)
                                          : static_cast<int>(TDrukKnopState::dsPressed);
    SendConfirmation(buttonPress, elapsed, false, pressCount_);
    if (OnDrukKnopStatus)
        OnDrukKnopStatus(drukStatus_, Params.Price, elapsed);
}

void TOmhoogDraaiEngine::SetHallPressCount(int count)
{
    // The old count is kept first, so KeyStateChanged can see that the count changed.
    prevPressCount_ = pressCount_;
    pressCount_ = count;
    KeyStateChanged(TBuyKeyValues::SpaceBar,
                    count > 0 ? TDrukKnopState::dsPressed : TDrukKnopState::dsReleased);
}

void TOmhoogDraaiEngine::HandleWinnaar(const Parts& parts)
{
    DiscardingFailures([&] {
        if (onOmhoogdraaiWinnaar_)
            onOmhoogdraaiWinnaar_(Text(parts, "SenderID"), Text(parts, "Auction"),
                                  Text(parts, "LotNumber"), Text(parts, "Clusterid"),
                                  Text(parts, "Buyer"), Number(parts, "Prijs"),
                                  Number(parts, "AfnameAantal"));
    });
}

void TOmhoogDraaiEngine::HandleBlockStatus(const Parts& parts)
{
    const int blockMode = Number(parts, "BlockMode");
    blockedForLot_ = blockMode == 3;
    if (OnOmhoogDraaiBlockStatus)
        OnOmhoogDraaiBlockStatus(Text(parts, "SenderID"), Text(parts, "Auction"), blockMode,
                                 Text(parts, "KoperID"));
}

} // namespace farbidder::engine
