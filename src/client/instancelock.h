#pragma once

#include <QString>

namespace farbidder::app {

// Makes sure that only one copy of the program runs for a user on this machine. The lock is an
// advisory lock (flock) on a file in the user's runtime folder: the kernel lets go of it when
// the process ends in any way (a crash or kill -9 included), so a dead copy never blocks the
// next start. The folder is the user's own (Qt makes sure it is private), so no other local
// user can take the lock and keep him out. The file is opened closed-on-exec, so programs
// started from ours (a browser opened for a download) never hold the lock.
class TSingleInstanceLock {
public:
    static constexpr auto DefaultName = "ZNT_BUYER";

    // The user's runtime folder ($XDG_RUNTIME_DIR); when that cannot be had as the user's own,
    // his cache folder.
    static QString DefaultFolder();

    explicit TSingleInstanceLock(const QString& name = QString::fromLatin1(DefaultName),
                                 const QString& folder = DefaultFolder());
    ~TSingleInstanceLock();
    TSingleInstanceLock(const TSingleInstanceLock&) = delete;
    TSingleInstanceLock& operator=(const TSingleInstanceLock&) = delete;

    // True when this process holds the lock now; false when another copy holds it or the lock
    // could not be made (Error() says why).
    bool Acquire();
    void Release();
    bool Held() const { return file_ >= 0; }
    const QString& Error() const { return error_; }
    // The last Acquire failed because another copy holds the lock (not for a reason of its own).
    bool HeldElsewhere() const { return heldElsewhere_; }
    // The lock's file. It stays when the lock is let go: removing it could let two copies
    // lock two different files of the same name.
    const QString& Path() const { return path_; }

private:
    QString path_;
    QString error_;
    int file_ = -1;
    bool heldElsewhere_ = false;
};

} // namespace farbidder::app
