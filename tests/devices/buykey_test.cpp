/*
 * Tests the buy key, installed application-wide, with two windows and an engine behind it. Key
 * events sent to a window reach the engine as button presses, while the focused text field still
 * receives the key. The cases check that auto-repeats and other keys are ignored, and that Shift,
 * Ctrl or Alt give the pressed-all state. They also check that a switched-off key, a blocked buyer
 * or a different key setting keep the key from the engine but not from the field, and that sale
 * method D takes one press per status.
 */
#include "devices/buykey.h"
#include "engine/enginefixture.h"
#include "engine/enginegroup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace farbidder::test {
namespace {

using engine::BuyKeyValues;
using engine::TDrukKnopState;

// Two windows with a text field each, the buy key installed, and an engine behind it.
class BuyKeyTest : public EngineTest {
protected:
    BuyKeyTest()
    {
        EXPECT_TRUE(devices::InstallBuyKey());
        for (auto& window : windows_) {
            auto* layout = new QVBoxLayout(&window);
            layout->addWidget(new QLineEdit(&window));
            window.show();
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&windows_[1]));
        // Every press state the engine reports is collected; the two other arguments are ignored.
        engine_->OnDrukKnopStatus = [this](TDrukKnopState state, int, int) {
            states_.append(state);
        };
    }

    QLineEdit* FieldOf(int window) { return windows_[window].findChild<QLineEdit*>(); }
    void Focus(int window)
    {
        windows_[window].activateWindow();
        FieldOf(window)->setFocus();
    }
    // Delivers a key event the way the platform does: to the window first.
    void Key(QEvent::Type type, int window, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             bool autoRepeat = false, int key = Qt::Key_Space)
    {
        QKeyEvent event(type, key, modifiers,
                        key == Qt::Key_Space ? QStringLiteral(" ") : QString(), autoRepeat);
        QCoreApplication::sendEvent(windows_[window].windowHandle(), &event);
    }

    QWidget windows_[2];
    QList<TDrukKnopState> states_;
};

TEST_F(BuyKeyTest, ReachesTheEngineFromEitherWindowAndTheFieldStillGetsTheKey)
{
    StartDownwardRun("X");
    for (int window : {0, 1}) {
        Focus(window);
        sent_.clear();
        // A real press and release: the field gets one space, and the engine sends one
        // confirmation with ButtonPress 1.
        QTest::keyPress(windows_[window].windowHandle(), Qt::Key_Space);
        QTest::keyRelease(windows_[window].windowHandle(), Qt::Key_Space);
        EXPECT_EQ(FieldOf(window)->text(), QStringLiteral(" ")) << window;
        ASSERT_EQ(SentWith(engine::trigger::Bevestiging).size(), 1) << window;
        EXPECT_EQ(SentWith(engine::trigger::Bevestiging).front().Number("ButtonPress"), 1);
    }
    EXPECT_EQ(states_,
              (QList<TDrukKnopState>{TDrukKnopState::dsPressed, TDrukKnopState::dsPressed}))
        << "releases in sale method X only travel with the steps";
}

TEST_F(BuyKeyTest, OnlyRealTransitionsOfTheBuyKeyWithTheirShiftState)
{
    StartDownwardRun("DM");
    Focus(0);
    using T = TDrukKnopState;
    Key(QEvent::KeyPress, 0);
    // The auto-repeat presses and the auto-repeat release are not transitions; the plain release
    // that follows is.
    Key(QEvent::KeyPress, 0, Qt::NoModifier, true);
    Key(QEvent::KeyPress, 0, Qt::NoModifier, true);
    Key(QEvent::KeyRelease, 0, Qt::NoModifier, true);
    Key(QEvent::KeyRelease, 0);
    Key(QEvent::KeyPress, 0, Qt::ShiftModifier);
    Key(QEvent::KeyRelease, 0, Qt::ShiftModifier);
    Key(QEvent::KeyPress, 0, Qt::ControlModifier);
    Key(QEvent::KeyRelease, 0); // Ctrl let go first
    Key(QEvent::KeyPress, 0, Qt::AltModifier);
    // A key other than space, with no modifier, gives no state at all.
    Key(QEvent::KeyPress, 0, Qt::NoModifier, false, Qt::Key_A);
    // Releases in sale method "DM" wait for the bounce time, so only the presses show here.
    EXPECT_EQ(states_, (QList<T>{T::dsPressed, T::dspressedAll, T::dspressedAll, T::dspressedAll}));
    EXPECT_EQ(engine_->DrukStatus(), T::dspressedAll);
    // After the pressed-all presses, AfnameAantal reads -1.
    EXPECT_EQ(engine_->AfnameAantal(), -1);
    EXPECT_TRUE(FieldOf(0)->text().startsWith(QStringLiteral("   ")))
        << "the press and its auto-repeats reach the field";
}

TEST_F(BuyKeyTest, ShiftSpaceBuysEverything)
{
    StartDownwardRun("X");
    Focus(1);
    QTest::keyPress(windows_[1].windowHandle(), Qt::Key_Space, Qt::ShiftModifier);
    const QList<SentMessage> sent = SentWith(engine::trigger::Bevestiging);
    ASSERT_EQ(sent.size(), 1);
    // Shift with space sends ButtonPress 3, where a plain press sends 1.
    EXPECT_EQ(sent.front().Number("ButtonPress"), 3);
    EXPECT_EQ(engine_->AfnameAantal(), -1);
}

TEST_F(BuyKeyTest, GatesKeepTheKeyFromTheEngineButNotFromTheWindow)
{
    StartDownwardRun("X");
    Focus(0);
    struct Gate {
        const char* name;
        std::function<void()> close;
    };
    const Gate gates[] = {
        {"key switched off", [this] { engine_->SetDrukToets(0); }},
        {"buyer blocked", [] { BuyKeyValues().BuyBlocked = true; }},
        {"another key", [this] { engine_->SetDrukToets(Qt::Key_B); }},
    };
    for (const Gate& gate : gates) {
        SCOPED_TRACE(gate.name);
        gate.close();
        FieldOf(0)->clear();
        Key(QEvent::KeyPress, 0);
        Key(QEvent::KeyRelease, 0);
        EXPECT_TRUE(states_.isEmpty());
        EXPECT_EQ(FieldOf(0)->text(), QStringLiteral(" "));
        // Each gate is reopened after its case: key code 32 (space), buyer unblocked, key armed
        // again.
        engine_->SetDrukToets(32);
        BuyKeyValues().BuyBlocked = false;
        BuyKeyValues().KeyArmed = true;
    }
}

TEST_F(BuyKeyTest, SaleMethodDTakesOnePressPerStatus)
{
    StartDownwardRun("D");
    Focus(1);
    // Three press-and-release pairs within one status send only one confirmation. A new run starts
    // a new status, and its first press sends the second.
    for (int i = 0; i < 3; ++i) {
        Key(QEvent::KeyPress, 1);
        Key(QEvent::KeyRelease, 1);
    }
    EXPECT_EQ(SentWith(engine::trigger::Bevestiging).size(), 1);
    EXPECT_EQ(engine_->DrukStatus(), TDrukKnopState::dsReleased) << "the release got through";
    StartDownwardRun("D");
    Key(QEvent::KeyPress, 1);
    EXPECT_EQ(SentWith(engine::trigger::Bevestiging).size(), 2);
}

} // namespace
} // namespace farbidder::test
