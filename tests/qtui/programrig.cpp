/*
 * Builds the whole program over a temporary settings store pointed at the hall, with fake timers
 * for its windows and its controller, and a real 10 ms QTimer that plays the buyer. On each tick,
 * if the startup form is up and auto log-in is off, the buyer types the password and presses
 * start, or presses stop once `Typings` tries are used. He then fires the live short-wait fake
 * timers. Start shows the program and fires its start timer, which skips that wait.
 */
#include "programrig.h"

#include "qtui/mainwindow.h"
#include "qtui/loginform.h"
#include "loginrig.h"

#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <vector>

namespace farbidder::test {

using namespace Qt::StringLiterals;

ProgramRig::ProgramRig(const hall::THallConfig& hall, const QByteArray& address,
                       const QStringList& arguments)
    : settings(store.path(), [] { return QString(); })
{
    LoginRig::PointAt(settings, hall);
    app::TProgramEnvironment environment;
    environment.Arguments = arguments;
    environment.Timers = timers.Factory();
    environment.Klok.Timers = timers.Factory();
    environment.Klok.Engine.LogDirectory = store.path();
    environment.Klok.NetworkInterface = address;
    program = std::make_unique<app::TProgram>(settings, prompter, environment);
    // Counts the program's end, so the test process goes on.
    program->MainWindow().OnTerminate = [this] { ++Terminated; };
    QObject::connect(&buyer, &QTimer::timeout, [this] {
        app::TfrmStartup& startup = program->StartupForm();
        if (startup.isVisible() && !settings.AutoLogin) {
            // Post-increment: with Typings 2, the first two visible ticks type and press start,
            // and the third presses stop.
            if (Typed++ < Typings) {
                startup.findChild<QLineEdit*>(u"edtPassword"_s)->setText(u"maree"_s);
                startup.findChild<QPushButton*>(u"cmdStart"_s)->click();
            } else {
                startup.findChild<QPushButton*>(u"cmdStop"_s)->click();
            }
        }
        // The count-down's step, the log-out's pause and the relogin's delay are 100 ms each.
        const std::vector<FakeTimers::Timer*> live = timers.All();
        for (FakeTimers::Timer* timer : live) {
            const bool shortWait = timer->Interval() == app::TfrmStartup::WaitStep ||
                                   timer->Interval() == app::TLoginProcedure::StartDelay;
            // Touches the pointer only while it is still listed; an earlier Fire in this loop may
            // have removed it.
            if (std::ranges::find(timers.All(), timer) != timers.All().end() && shortWait &&
                timer->IsActive())
                timer->Fire();
        }
    });
    buyer.start(std::chrono::milliseconds(10));
}

ProgramRig::~ProgramRig()
{
    // Stopped first, so no tick runs once destruction has begun.
    buyer.stop();
}

void ProgramRig::Start()
{
    program->Show();
    // Fires only if the program made a timer with that interval; otherwise nothing starts here.
    if (FakeTimers::Timer* start = Timer(app::TfrmHoofdScherm::StartDelay))
        start->Fire();
}

} // namespace farbidder::test
