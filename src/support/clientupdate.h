#pragma once

#include <QString>
#include <functional>

namespace farbidder::support {

// Opens an address with the desktop's default handler; false when nothing could open it.
class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    virtual bool OpenUrl(const QString& url) = 0;
};

// The versions the central system names in its log-in response.
struct UpdateOffer {
    int WorkVersion = 0;    // the lowest version still accepted
    int CurrentVersion = 0; // the newest version available
    QString UrlNewVersion;  // where the new version is downloaded
};

// The questions the update check asks, with the texts already translated by the caller's word
// list (keys "@msgNewVersion1" and "@msgNewVersion2"). Nothing waits for an answer: each prompt
// calls its continuation once the buyer has answered.
struct UpdatePrompts {
    std::function<QString(const QString& key)> Text;
    // An OK button only; `then` runs once it is closed.
    std::function<void(const QString& text, std::function<void()> then)> Confirm;
    // `answer` runs with true for Yes.
    std::function<void(const QString& text, std::function<void(bool yes)> answer)> AskYesNo;
};

// Run on every log-in response before anything else. A build below WorkVersion is forced to
// update; one below CurrentVersion is offered the update. False when no update is due: nothing
// is asked and `done` is never called. Otherwise the prompts run and `done(endsProgram)` follows
// their answers: when the update is taken, the download address has been opened and the
// program must end at once, without logging out. Only web addresses (http, https) are handed to
// the desktop, fully encoded: the address comes from the network and must not start a local
// program. An address that is refused or that nothing opens is told through Confirm; then only
// a forced update still ends the program.
bool OfferUpdate(int applicationVersion, const UpdateOffer& offer, const UpdatePrompts& prompts,
                 IUrlOpener& opener, std::function<void(bool endsProgram)> done);

} // namespace farbidder::support
