#include "support/clientupdate.h"

#include <QUrl>

namespace farbidder::support {

using namespace Qt::StringLiterals;

namespace {

void OpenDownload(const QString& address, IUrlOpener& opener)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s))
        opener.OpenUrl(url.toString());
}

} // namespace

bool UpdateEndsProgram(int applicationVersion, const UpdateOffer& offer,
                       const UpdatePrompts& prompts, IUrlOpener& opener)
{
    if (offer.WorkVersion > applicationVersion) {
        prompts.Confirm(prompts.Text(u"@msgNewVersion1"_s));
        OpenDownload(offer.UrlNewVersion, opener);
        return true;
    }
    if (applicationVersion < offer.CurrentVersion &&
        prompts.AskYesNo(prompts.Text(u"@msgNewVersion2"_s))) {
        OpenDownload(offer.UrlNewVersion, opener);
        return true;
    }
    return false;
}

} // namespace farbidder::support
