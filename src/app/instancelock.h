#pragma once

#include <QString>

namespace farbidder::app {

// Makes sure that only one copy of the program runs for a user on this machine. The lock is a
// Unix socket bound to a name in the abstract namespace: the kernel frees the name when the
// process ends in any way (a crash or kill -9 included), so a dead copy never blocks the next
// start, and no file is left behind. The socket is closed on exec, so programs started from
// ours (a browser opened for a download) never hold the lock.
class TSingleInstanceLock {
public:
    static constexpr auto DefaultName = "ZNT_BUYER";

    explicit TSingleInstanceLock(const QString& name = QString::fromLatin1(DefaultName));
    ~TSingleInstanceLock();
    TSingleInstanceLock(const TSingleInstanceLock&) = delete;
    TSingleInstanceLock& operator=(const TSingleInstanceLock&) = delete;

    // True when this process holds the lock now; false when another copy holds it or the lock
    // could not be made (Error() says why).
    bool Acquire();
    void Release();
    bool Held() const { return socket_ >= 0; }
    const QString& Error() const { return error_; }

private:
    QString name_;
    QString error_;
    int socket_ = -1;
};

} // namespace farbidder::app
