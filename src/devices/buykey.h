#pragma once

#include <QObject>

namespace farbidder::devices {

// The buy key: an application-wide key filter that turns real transitions of the configured key
// (engine::BuyKeyValues().KeyCode) into key states for the engine's callback, wherever the
// focus is. It never consumes a key: the focused window still receives it.
class TBuyKey final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs the buy key on the running application, once; later calls do nothing. False without
// an application object.
bool InstallBuyKey();

} // namespace farbidder::devices
