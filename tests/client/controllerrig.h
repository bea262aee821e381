#pragma once

#include "client/clockcontroller.h"
#include "common/faketimer.h"
#include "common/recordingclockscreen.h"

#include <QHash>
#include <QTemporaryDir>
#include <QWidget>

namespace farbidder::test {

// The main window as the controller sees it: every request recorded as a line ("Login",
// "Logout", "ShowClockInMenu(1, name)", "MarkClockButton(1, normal)", "Warning(text)",
// "Terminate"), answered at once; a warning, like the main window's, opens after the handler
// that asked has returned, and is closed at once. Like the main window it selects a clock it is
// offered when none is followed.
class TestHost : public app::IKlokHost {
public:
    QStringList Calls;
    bool ClockScreenActive = true;
    app::TdmKlok* Klok = nullptr;

    void Login() override { Calls.append(QStringLiteral("Login")); }
    void Logout() override { Calls.append(QStringLiteral("Logout")); }
    void ShowClockInMenu(int clock, const QByteArray& auctionName) override;
    void MarkClockButton(int clock, bool highlighted) override;
    QString AuctionName(int clock) const override { return names_.value(clock); }
    void ShowWarning(const QString& text, std::function<void()> closed = {}) override;
    bool IsClockScreenActive() const override { return ClockScreenActive; }
    void Terminate() override { Calls.append(QStringLiteral("Terminate")); }

private:
    QHash<int, QString> names_;
    // Warnings still to open die with the host.
    QObject context_;
};

// The buy key as a buyer uses it: the space bar on a window of the client, through the
// application's key filter.
class BuyKeyboard {
public:
    BuyKeyboard();
    void Press();
    void Release();

private:
    void Key(int type);
    QWidget window_;
};

// The controller as a log-in leaves it for the buyer "ACH1001" of the central system
// "8919PM74", with no line opened for his identity (messages reach it as they would), and clock
// 1's gateway "2201GE01" and buyer "1001" known; no clock is followed yet.
void LogInWithoutLines(app::TdmKlok& klok);

// A clock controller with a recording main window, fake timers and a monotonic clock moved by
// hand; its lines leave from `address`, and it is given the command line `arguments`. With
// `handSteps` the engine's clock steps only when the test fires `steps`, on that same clock. The
// screen is the derived rig's, which closes the lines before its screen goes.
struct ControllerRig {
    explicit ControllerRig(const QByteArray& address = {}, const QStringList& arguments = {},
                           bool handSteps = false);
    ~ControllerRig();
    ControllerRig(const ControllerRig&) = delete;
    ControllerRig& operator=(const ControllerRig&) = delete;

    void Advance(std::chrono::steady_clock::duration by) { now += by; }
    // The controller's timer started with this interval, or null.
    FakeTimers::Timer* Timer(std::chrono::milliseconds interval) const
    {
        return timers.WithInterval(interval);
    }

    QTemporaryDir logs;
    FakeTimers timers;
    FakeTimers steps;
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    serverdata::TdmAsta asta;
    app::TdmKlok klok;
    TestHost host;
};

// The controller with a recording screen.
struct KlokRig : ControllerRig {
    explicit KlokRig(const QByteArray& address = {}, const QStringList& arguments = {});
    ~KlokRig() { klok.Component().CloseAllConnections(); }

    TRecordingKlokScherm screen;
};

} // namespace farbidder::test
