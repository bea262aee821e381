#include "support/webaddress.h"

namespace farbidder::support {

using namespace Qt::StringLiterals;

bool IsWebAddress(const QUrl& url)
{
    // QUrl keeps schemes in lower case, however they were written.
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"http"_s || scheme == u"https"_s) && !url.host().isEmpty();
}

std::optional<QUrl> WebAddress(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    if (!IsWebAddress(url))
        return std::nullopt;
    return url;
}

} // namespace farbidder::support
