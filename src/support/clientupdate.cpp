/*
 * Decides from the log-in response's versions whether an update is due and leads the buyer through
 * it with asynchronous prompts that end in one call of done. A forced update is only confirmed
 * before the download, while an optional one is asked first and a No goes straight to done(false).
 */
#include "support/clientupdate.h"

#include "support/webaddress.h"

namespace farbidder::support {

using namespace Qt::StringLiterals;

namespace {

QString NotDownloaded(bool forced, const QString& why, const QString& address)
{
    const QString what = forced ? u"This version is no longer accepted, and the new version cannot "
                                  u"be downloaded (%1):\r\n%2\r\nPlease contact the system "
                                  u"administrator."_s
                                : u"A new version is available, but it cannot be downloaded (%1):"
                                  u"\r\n%2"_s;
    return what.arg(why, address.trimmed());
}

} // namespace

bool OfferUpdate(int applicationVersion, const UpdateOffer& offer, const UpdatePrompts& prompts,
                 IUrlOpener& opener, std::function<void(bool endsProgram)> done)
{
    // With WorkVersion 4 and CurrentVersion 7, version 5 is offered the update and version 7
    // returns false; a WorkVersion of 6 would force version 5.
    const bool forced = offer.WorkVersion > applicationVersion;
    if (!forced && applicationVersion >= offer.CurrentVersion)
        return false;
    // A build still accepted goes on with its log-in when the new one cannot be had.
    const std::optional<QUrl> url = WebAddress(offer.UrlNewVersion);
    if (!url) {
        prompts.Confirm(
            NotDownloaded(forced, u"its address is not a web address"_s, offer.UrlNewVersion),
            [done, forced] { done(forced); });
        return true;
    }
    // Handed on fully encoded: the desktop reads back exactly the address that was checked.
    const auto download = [&opener, prompts, offer, done, forced, address = *url] {
        if (opener.OpenUrl(address.toString(QUrl::FullyEncoded)))
            return done(true);
        prompts.Confirm(
            NotDownloaded(forced, u"no program opened its address"_s, offer.UrlNewVersion),
            [done, forced] { done(forced); });
    };
    if (forced) {
        prompts.Confirm(prompts.Text(u"@msgNewVersion1"_s), download);
        return true;
    }
    // The Yes/No prompt runs the same download as the forced path.
    prompts.AskYesNo(prompts.Text(u"@msgNewVersion2"_s), [download, done](bool yes) {
        if (yes)
            download();
        else
            done(false);
    });
    return true;
}

} // namespace farbidder::support
