#pragma once

#include <QFile>
#include <QString>

namespace farbidder::support {

// The one folder for every log file of the client: $FARBIDDER_LOG_DIR when set, else
// $XDG_STATE_HOME/farbidder/log, by default ~/.local/state/farbidder/log.
QString LogDirectory();

// Log lines name buyers, prices and lines of the auction, so what a log creates is for its owner
// only: folders 0700, files 0600, whatever the umask allows. Folders and files that exist keep
// their permissions.

// Creates the folder with every missing parent; true when it exists afterwards.
bool CreateLogFolder(const QString& path);
// Opens the file (creating it when missing) in the given mode.
bool OpenLogFile(QFile& file, QIODevice::OpenMode mode);

} // namespace farbidder::support
