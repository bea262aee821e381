#pragma once

#include "devices/buttonboard.h"
#include "support/timer.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>
#include <random>

namespace farbidder::devices {

// The hall's 48-input push-button board in slave mode: polled every 10 ms on the event-loop
// thread, it counts the buttons pressed, chooses one pressing button (at random when several
// press at once) and reports it through OnKoop.
class TQMX_48DI {
public:
    static constexpr auto PollInterval = std::chrono::milliseconds(10);
    static constexpr int MaxPressed = 512;

    // `board` may be null: the buttons then read as released.
    TQMX_48DI(std::unique_ptr<IButtonBoard> board,
              const support::TimerFactory& timers = support::QtTimerFactory(),
              std::mt19937::result_type seed = std::random_device{}());

    bool Enabled() const { return enabled_; }
    // Takes effect only once SerieNr has been assigned. Enabling forgets the presses the board
    // latched while it was not polled.
    void SetEnabled(bool enabled);
    int SerieNr() const { return serieNr_; }
    void SetSerieNr(int serieNr);
    int AantalKnoppen() const { return static_cast<int>(buttonStates_.size()); }
    // Also releases every button; a negative count is refused.
    bool SetAantalKnoppen(int count);
    // One character per button position, "1" for a button in use.
    QByteArray ActieveBanken = QByteArray(240, '0');
    int AantalGedrukt() const { return static_cast<int>(pressed_.size()); }
    QByteArray ErrorMsg;
    static QByteArray Version();

    // Mode 1 starts afresh: the choices so far and the presses latched since the last poll are
    // forgotten.
    void SetPressMode(int mode);
    int PressMode() const { return pressMode_; }
    int FirstChosen() const { return firstChosen_; }
    static QByteArray GetDescription() { return QByteArrayLiteral("1234"); }
    const QByteArray& ButtonStates() const { return buttonStates_; }

    // One poll: read the board, count, choose, report.
    void Poll();

    std::function<void(TQMX_48DI& Sender, int Desk)> OnKoop;

private:
    void ForgetLatchedPresses();
    int ChooseFrom(const QList<int>& buttons);
    void Report(int desk);

    std::unique_ptr<IButtonBoard> board_;
    std::unique_ptr<support::ITimer> pollTimer_;
    std::mt19937 random_;
    bool enabled_ = false;
    bool serieAssigned_ = false;
    int serieNr_ = 0;
    QByteArray buttonStates_ = QByteArray(48, '0');
    QList<int> pressed_;
    QList<int> prevPressed_;
    int prevCount_ = 0;
    int firstChosen_ = -1;
    int lastRandom_ = 0;
    int pressMode_ = 0;
};

} // namespace farbidder::devices
