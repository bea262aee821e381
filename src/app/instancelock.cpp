#include "app/instancelock.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace farbidder::app {

namespace {

// Each user has a lock of their own: another user's copy must not keep anyone out.
QByteArray AbstractName(const QString& name)
{
    return QByteArray("farbidder/") + name.toUtf8() + '/' + QByteArray::number(getuid());
}

} // namespace

TSingleInstanceLock::TSingleInstanceLock(const QString& name) : name_(name) {}

TSingleInstanceLock::~TSingleInstanceLock()
{
    Release();
}

bool TSingleInstanceLock::Acquire()
{
    if (Held())
        return true;
    error_.clear();
    const QByteArray name = AbstractName(name_);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(name.size()) + 1 > sizeof(address.sun_path)) {
        error_ = QStringLiteral("lock name too long");
        return false;
    }
    // A leading NUL puts the name in the abstract namespace; it is not NUL-terminated.
    std::memcpy(address.sun_path + 1, name.constData(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    socket_ = fd;
    return true;
}

void TSingleInstanceLock::Release()
{
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = -1;
}

} // namespace farbidder::app
