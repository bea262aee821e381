/*
 * Implements the recording main window, the space-bar buy key and the rig that ties a clock
 * controller to fake timers and a hand-moved clock. The host appends each request to Calls;
 * ShowWarning defers its line and the closed callback to the event loop, so they land after the
 * asking handler has returned. RigEnvironment swaps the system environment's timers and tick
 * source for the rig's; the rig's constructor then points the host at the controller and the
 * controller at the host.
 */
#include "controllerrig.h"

#include "devices/buykey.h"
#include "engine/buykeyvalues.h"

#include <QKeyEvent>
#include <QTest>
#include <QTimer>

namespace farbidder::test {

using namespace Qt::StringLiterals;

void TestHost::ShowClockInMenu(int clock, const QByteArray& auctionName)
{
    Calls.append(u"ShowClockInMenu(%1, %2)"_s.arg(clock).arg(QString::fromLatin1(auctionName)));
    names_[clock] = QString::fromLatin1(auctionName);
    // Selects only while no clock is active, so the first clock offered is followed and later
    // offers leave it alone.
    if (Klok && Klok->Logic().Screen().GetActiveClock() == 0)
        Klok->SelectClock(clock);
}

void TestHost::MarkClockButton(int clock, bool highlighted)
{
    Calls.append(
        u"MarkClockButton(%1, %2)"_s.arg(clock).arg(highlighted ? u"highlighted"_s : u"normal"_s));
}

void TestHost::ShowWarning(const QString& text, std::function<void()> closed)
{
    // The zero-delay timer runs on the next event-loop pass; with context_ as receiver, a warning
    // still pending when the host is destroyed never runs.
    QTimer::singleShot(0, &context_, [this, text, closed = std::move(closed)] {
        Calls.append(u"Warning(%1)"_s.arg(text));
        if (closed)
            closed();
    });
}

BuyKeyboard::BuyKeyboard()
{
    // The key filter must be installed before a press is sent, or the space bar would reach the
    // window unfiltered.
    devices::InstallBuyKey();
    window_.show();
    // Only a warning: the test goes on, but presses sent to an unexposed window may be lost.
    if (!QTest::qWaitForWindowExposed(&window_))
        qWarning("the window of the buy key was not shown: key presses may not arrive");
}

void BuyKeyboard::Key(int type)
{
    // Space with the text " ", sent to the window handle so it passes the application's filter as
    // a real key would.
    QKeyEvent event(static_cast<QEvent::Type>(type), Qt::Key_Space, Qt::NoModifier, u" "_s);
    QCoreApplication::sendEvent(window_.windowHandle(), &event);
}

void BuyKeyboard::Press()
{
    Key(QEvent::KeyPress);
}

void BuyKeyboard::Release()
{
    Key(QEvent::KeyRelease);
}

void LogInWithoutLines(app::TdmKlok& klok)
{
    klok.Component().MasterNetworkId = "ACH1001";
    messaging::TQMXNetworkInfo& own = klok.Component().NetworkInfo().Add();
    own.Networkid = "ACH1001";
    own.Applicationtype = "InternetBuyer";
    app::TLoginValues& login = klok.Login;
    login.OwnBuyerNetworkId = "ACH1001";
    login.CentralNetworkId = "8919PM74";
    login.LoginBuyerId = "ACH1001";
    klok.LoggedIn = true;
    klok.Context().Clocks[1].GatewayClusterId = "2201GE01";
    klok.Context().Clocks[1].Slot = {"1001", "1001#PECHEUR"};
}

namespace {

app::TKlokEnvironment RigEnvironment(FakeTimers& timers, FakeTimers* steps,
                                     const std::chrono::steady_clock::time_point& now,
                                     const QString& logs, const QByteArray& address,
                                     const QStringList& arguments)
{
    app::TKlokEnvironment environment = app::TKlokEnvironment::System();
    environment.Timers = timers.Factory();
    // Captures `now` by reference, so each Advance on the rig moves the controller's clock with no
    // other call.
    environment.Ticks = [&now] { return now; };
    // Without hand steps the engine keeps the system's step timers and ticks.
    if (steps) {
        environment.Engine.StepTimers = steps->Factory();
        environment.Engine.Ticks = environment.Ticks;
    }
    environment.Engine.LogDirectory = logs;
    environment.Engine.Arguments = arguments;
    environment.NetworkInterface = address;
    return environment;
}

} // namespace

// Members are built in declaration order, so logs, timers, steps, now and asta exist before klok
// is given the environment that refers to them.
ControllerRig::ControllerRig(const QByteArray& address, const QStringList& arguments,
                             bool handSteps)
    : klok(asta, RigEnvironment(timers, handSteps ? &steps : nullptr, now, logs.path(), address,
                                arguments))
{
    // BuyKeyValues is shared by every rig; clearing BuyBlocked here and in the destructor keeps
    // one test's block from leaking into the next.
    engine::BuyKeyValues().BuyBlocked = false;
    host.Klok = &klok;
    klok.SetHost(host);
}

ControllerRig::~ControllerRig()
{
    engine::BuyKeyValues().BuyBlocked = false;
}

KlokRig::KlokRig(const QByteArray& address, const QStringList& arguments)
    : ControllerRig(address, arguments), screen(klok.Context())
{
    // The screen can only be attached after the base has built klok, since the screen is made from
    // klok's context.
    klok.SetScreen(screen);
}

} // namespace farbidder::test
