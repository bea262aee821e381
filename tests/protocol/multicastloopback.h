#pragma once

#include <QByteArray>

namespace farbidder::test {

// Whether multicast datagrams to `group` go round over the loopback interface; when they do not,
// one attempt is made to switch multicast on for it (possible as root). The text says why not.
bool EnsureLoopbackMulticast(const QByteArray& group, QByteArray& whyNot);

} // namespace farbidder::test
