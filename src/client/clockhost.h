#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace farbidder::app {

// What the clock controller asks of the main window. The controller never sees a widget, so it
// runs headless in tests and under any window that implements this. Nothing here waits for the
// buyer: the controller asks from inside its handlers.
class IKlokHost {
public:
    virtual ~IKlokHost() = default;

    // The whole log-in and log-out procedures of the main window.
    virtual void Login() = 0;
    virtual void Logout() = 0;

    // Offers the clock in the clock menu under its auction name; selects it when no clock is
    // followed yet.
    virtual void ShowClockInMenu(int clock, const QByteArray& auctionName) = 0;
    // Shows the clock's toolbar button highlighted (the clock reopened) or normal.
    virtual void MarkClockButton(int clock, bool highlighted) = 0;
    // The name the main window keeps for the clock; empty when it has none.
    virtual QString AuctionName(int clock) const = 0;

    // A warning with an OK button. The controller asks for it from inside a handler of the
    // network or of a timer, so it opens after that handler has returned and nothing waits for
    // it; `closed` runs once the buyer has closed it.
    virtual void ShowWarning(const QString& text, std::function<void()> closed = {}) = 0;

    // Whether the clock screen is the active window: no dialog, list page or information box
    // has the focus.
    virtual bool IsClockScreenActive() const = 0;

    // Ends the program.
    virtual void Terminate() = 0;
};

} // namespace farbidder::app
