/*
 * An application-wide key filter. Once Install has run, every key press and release in the program
 * passes through eventFilter. The filter returns true to swallow an event and false to let it go
 * on.
 */
#include "uisupport/keyboardfilter.h"

#include "engine/buykeyvalues.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace farbidder::app {

void TKeyboardFilter::Install()
{
    // Does nothing when no application object exists yet, so it must be called after one is
    // created.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

bool TKeyboardFilter::eventFilter(QObject*, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    const quint16 buyKey = engine::BuyKeyValues().KeyCode;
    // Checked first so that no rule below can swallow the buy key; a key code of 0 means no buy
    // key is set.
    if (buyKey != 0 && key->key() == buyKey)
        return false;
    // Both the press and the release of Shift alone are swallowed.
    if (key->key() == Qt::Key_Shift)
        return true;
    const bool systemKey = (key->modifiers() & Qt::AltModifier) != 0 || key->key() == Qt::Key_Alt ||
                           key->key() == Qt::Key_F10;
    // Presses always pass; only releases are held back.
    return type == QEvent::KeyRelease && systemKey;
}

} // namespace farbidder::app
