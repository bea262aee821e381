// The whole program against the hall, through its own forms: the log-in half a second after the
// start, the password typed into the log-in form, the progress form's steps, the clock followed.
#include "qtui/program.h"
#include "common/eventloop.h"
#include "qtui/clockscreen.h"
#include "loginrig.h"
#include "programrig.h"

namespace farbidder::test {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class ProgramTest : public LoginHallTest {};

TEST_F(ProgramTest, LogsInThroughItsFormsHalfASecondAfterItStarted)
{
    Configure(30);
    ASSERT_NO_FATAL_FAILURE(StartHall());
    ProgramRig rig(config_, Address(block_, 5));
    app::TProgram& program = *rig.program;
    EXPECT_EQ(program.MainWindow().centralWidget(), &program.Screen());
    rig.Start();
    ASSERT_TRUE(waitUntil(
        [&] { return program.Klok().LoggedIn && !program.ConnectForm().isVisible(); }, 15s));

    EXPECT_EQ(rig.Typed, 1);
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.prompter.shown.join(u'\n').toStdString();
    EXPECT_EQ(program.MainWindow().windowTitle(), u"Farbidder 1.4.3.0"_s);
    EXPECT_EQ(program.Screen().GetCentralStatus(), u"Ok"_s);
    EXPECT_TRUE(waitUntil([&] { return program.Screen().GetActiveClock() == 1; }));
    EXPECT_FALSE(program.Asta().ListBaseUrl().isEmpty());

    ASSERT_TRUE(waitUntil([&] { return !program.Klok().ClockRunning(); }, 15s));
    EXPECT_TRUE(program.MainWindow().close());
    EXPECT_TRUE(waitUntil([&] { return rig.Terminated == 1; }));
    EXPECT_TRUE(waitUntil([this] { return logouts_ == 1; }));
}

} // namespace
} // namespace farbidder::test
