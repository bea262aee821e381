#pragma once

#include <QObject>

namespace farbidder::app {

// The main window's application-wide key filter. Shift on its own, and every key let go while
// Alt is held (Alt and F10 included), never reach a window: Alt and F10 would put the keyboard
// into the menu bar, where the next space bar opens a menu instead of buying. The buy key is
// never held back, in any state of Shift, Ctrl or Alt: the buy key's own filter must see every
// press and release of it, whichever of the two filters runs first.
class TKeyboardFilter final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Installs the filter on the running application.
    void Install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace farbidder::app
