#include "devices/buykey.h"

#include "engine/buykeyvalues.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

namespace farbidder::devices {

using engine::TDrukKnopState;

bool TBuyKey::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A key event reaches its window first and is then passed on to the focused widget (and up
    // to its parents); taking it at the window sees every key exactly once.
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWindowType())
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    const engine::TBuyKeyValues& values = engine::BuyKeyValues();
    // Some keys arrive with code 0; they must not match a buy key that is switched off.
    if (values.BuyBlocked || values.KeyCode == 0 || key->key() != values.KeyCode ||
        !values.Callback || key->isAutoRepeat())
        return false;
    // A disarmed key takes no press, but its release still gets through: otherwise the engine
    // would think the key held and take the next press after the status for no news.
    if (!values.KeyArmed && type == QEvent::KeyPress)
        return false;
    const bool all =
        (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0;
    TDrukKnopState state;
    if (type == QEvent::KeyRelease)
        state = all ? TDrukKnopState::dsReleasedAll : TDrukKnopState::dsReleased;
    else
        state = all ? TDrukKnopState::dspressedAll : TDrukKnopState::dsPressed;
    // A copy: the receiver may let go of the buy key while it handles the state.
    const auto callback = values.Callback;
    callback(values.KeyCode, state);
    return false;
}

bool InstallBuyKey()
{
    static QPointer<TBuyKey> installed;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    if (!installed) {
        // Owned by the application, so it goes with it.
        installed = new TBuyKey(application);
        application->installEventFilter(installed);
    }
    return true;
}

} // namespace farbidder::devices
