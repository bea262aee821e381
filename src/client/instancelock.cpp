/*
 * Takes an exclusive flock on a per-user file to keep a second copy of the program from running.
 * The descriptor held in file_ is the lock, and closing it is the only way this code lets go of
 * it.
 */
#include "client/instancelock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace farbidder::app {

using namespace Qt::StringLiterals;

namespace {

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString TSingleInstanceLock::DefaultFolder()
{
    // Qt gives no runtime folder when the one it would use belongs to someone else.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    QDir().mkpath(cache);
    return cache;
}

TSingleInstanceLock::TSingleInstanceLock(const QString& name, const QString& folder)
    : path_(folder + u"/farbidder-"_s + name + u".lock"_s)
{
}

TSingleInstanceLock::~TSingleInstanceLock()
{
    Release();
}

bool TSingleInstanceLock::Acquire()
{
    // A second Acquire while the lock is held keeps the existing lock and leaves error_ as it was.
    if (Held())
        return true;
    error_.clear();
    heldElsewhere_ = false;
    // O_NOFOLLOW refuses a symbolic link at the path, and a newly created file is readable and
    // writable by its owner only.
    const int fd = ::open(QFile::encodeName(path_).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = path_ + u": "_s + SystemError();
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK is the one failure that means another holder; any other errno is reported
        // together with the path.
        heldElsewhere_ = errno == EWOULDBLOCK;
        error_ = heldElsewhere_ ? u"held by another copy"_s : path_ + u": "_s + SystemError();
        ::close(fd);
        return false;
    }
    file_ = fd;
    return true;
}

void TSingleInstanceLock::Release()
{
    if (file_ >= 0)
        ::close(file_);
    file_ = -1;
}

} // namespace farbidder::app
