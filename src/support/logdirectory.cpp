#include "support/logdirectory.h"

#include <QDir>

namespace farbidder::support {

using namespace Qt::StringLiterals;

QString LogDirectory()
{
    if (const QString chosen = qEnvironmentVariable("FARBIDDER_LOG_DIR"); !chosen.isEmpty())
        return chosen;
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::homePath() + u"/.local/state"_s;
    return state + u"/farbidder/log"_s;
}

} // namespace farbidder::support
