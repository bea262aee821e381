/*
 * Polls the board on a timer, keeps the numbers of the pressing buttons that are in use, and in
 * press modes 1 and 2 reports a chosen one through OnKoop. SetSerieNr must come before SetEnabled,
 * which starts and stops the timer. Mode 0 only clears the read states. Mode 1 reports only when a
 * button presses. Mode 2 reports at every poll, and reports -1 when no button presses now or at
 * the previous poll. SetPressMode(1) resets the choices.
 */
#include "devices/buttonboard48.h"

namespace farbidder::devices {

TQMX_48DI::TQMX_48DI(std::unique_ptr<IButtonBoard> board, const support::TimerFactory& timers,
                     std::mt19937::result_type seed)
    : board_(std::move(board)), pollTimer_(timers()), random_(seed)
{
    pollTimer_->OnTimeout = [this] { Poll(); };
}

QByteArray TQMX_48DI::Version()
{
    return QByteArrayLiteral("TQMX_48DI 48 inputs, version 1.0");
}

void TQMX_48DI::SetEnabled(bool enabled)
{
    // Before a serial number is set, or when the state does not change, the call does nothing.
    if (enabled == enabled_ || !serieAssigned_)
        return;
    enabled_ = enabled;
    if (enabled) {
        ForgetLatchedPresses();
        pollTimer_->Start(PollInterval);
    } else {
        pollTimer_->Stop();
    }
}

void TQMX_48DI::SetSerieNr(int serieNr)
{
    serieNr_ = serieNr;
    serieAssigned_ = true;
}

bool TQMX_48DI::SetAantalKnoppen(int count)
{
    if (count < 0)
        return false;
    // Counts above MaxPressed are cut: 600 gives 512 positions, all released.
    buttonStates_ = QByteArray(std::min(count, MaxPressed), '0');
    return true;
}

void TQMX_48DI::SetPressMode(int mode)
{
    if (mode == 1) {
        prevPressed_.clear();
        prevCount_ = 0;
        firstChosen_ = -1;
        lastRandom_ = 0;
        pressed_.clear();
        buttonStates_.fill('0');
        ForgetLatchedPresses();
    }
    pressMode_ = mode;
}

void TQMX_48DI::ForgetLatchedPresses()
{
    // Reading the board takes its latches; a button still held shows again at the next poll.
    if (!board_)
        return;
    QByteArray unused(buttonStates_.size(), '0');
    board_->FillButtonStates(unused);
}

int TQMX_48DI::ChooseFrom(const QList<int>& buttons)
{
    if (buttons.size() == 1)
        return buttons.front();
    // Only ever called with a non-empty list, and a single button is returned without a draw.
    std::uniform_int_distribution<qsizetype> pick(0, buttons.size() - 1);
    return buttons[pick(random_)];
}

void TQMX_48DI::Report(int desk)
{
    if (OnKoop)
        OnKoop(*this, desk);
}

void TQMX_48DI::Poll()
{
    if (board_)
        board_->FillButtonStates(buttonStates_);
    // The count and the list from the previous poll are kept for mode 2's let-go case.
    prevCount_ = AantalGedrukt();
    prevPressed_ = pressed_;
    pressed_.clear();
    // Positions count from 1, and a position beyond the length of ActieveBanken is not in use.
    // Example: with states "0101" and every bank active, pressed_ becomes 2 and 4, and
    // firstChosen_, if still -1, becomes 2.
    for (qsizetype k = 1; k <= buttonStates_.size(); ++k) {
        const bool inUse = k <= ActieveBanken.size() && ActieveBanken[k - 1] == '1';
        if (buttonStates_[k - 1] != '1' || !inUse)
            continue;
        if (firstChosen_ == -1)
            firstChosen_ = static_cast<int>(k);
        pressed_.append(static_cast<int>(k));
    }

    switch (pressMode_) {
    case 0:
        // The read states are cleared again, so ButtonStates shows no press in mode 0.
        buttonStates_.fill('0');
        break;
    case 1:
        if (!pressed_.isEmpty())
            Report(ChooseFrom(pressed_));
        break;
    case 2: {
        int chosen = -1;
        if (!pressed_.isEmpty()) {
            chosen = ChooseFrom(pressed_);
            if (pressed_.size() > 1)
                lastRandom_ = chosen;
        } else if (prevCount_ >= 1) {
            // The buttons were let go between two polls: one of those who pressed still buys.
            chosen = prevPressed_.isEmpty() ? lastRandom_ : ChooseFrom(prevPressed_);
        }
        // In mode 2 firstChosen_ follows each choice, while in mode 1 it keeps the first pressing
        // button found since the reset.
        if (chosen != -1)
            firstChosen_ = chosen;
        Report(chosen);
        break;
    }
    default:
        break;
    }
}

} // namespace farbidder::devices
