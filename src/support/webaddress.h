#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace farbidder::support {

// Addresses that come from the network (a download, the list pages) are opened only when they
// are web pages: http or https with a host. Anything else (file:, data:, javascript:, a local
// path) could show a local file or start a local program.
bool IsWebAddress(const QUrl& url);

// The address read tolerantly (real addresses hold spaces and "|", which are encoded, not
// refused); nothing when it is not a web address.
std::optional<QUrl> WebAddress(const QString& address);

} // namespace farbidder::support
