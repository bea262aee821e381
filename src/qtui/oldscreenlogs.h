#pragma once

#include <QDate>
#include <QString>

namespace farbidder::display {

// The clock screen's clean-up of old text logs when it is created: for `today` and each of the
// 20 days before, "<yyyymmdd>.txt" and "<yyyymmdd>_<n>.txt" for n = 1..100 are deleted from the
// directory. A file this process holds open (the engine's log of this run) stays: on Linux
// deleting an open file would succeed and lose what is still written to it.
void RemoveOldScreenLogs(const QString& directory, QDate today);

} // namespace farbidder::display
