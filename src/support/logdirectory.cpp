/*
 * Picks the log folder from the environment and creates folders and files with owner-only
 * permissions.
 */
#include "support/logdirectory.h"

#include <QDir>
#include <QFileInfo>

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

bool CreateLogFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo folder(QDir::cleanPath(path));
    if (folder.isDir())
        return true;
    // Parents are made first, by recursion on the folder's parent path; reaching the root without
    // finding a folder stops it with false.
    if (folder.isRoot() || !CreateLogFolder(folder.absolutePath()))
        return false;
    const QString made = folder.absoluteFilePath();
    // Another program may have made it in the meantime.
    return QDir().mkdir(made, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
           QFileInfo(made).isDir();
}

bool OpenLogFile(QFile& file, QIODevice::OpenMode mode)
{
    // The permissions apply only when the file is created.
    return file.open(mode, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace farbidder::support
