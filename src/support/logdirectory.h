#pragma once

#include <QString>

namespace farbidder::support {

// The one folder for every log file of the client: $FARBIDDER_LOG_DIR when set, else
// $XDG_STATE_HOME/farbidder/log, by default ~/.local/state/farbidder/log.
QString LogDirectory();

} // namespace farbidder::support
