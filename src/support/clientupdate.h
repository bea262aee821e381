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
// list (keys "@msgNewVersion1" and "@msgNewVersion2").
struct UpdatePrompts {
    std::function<QString(const QString& key)> Text;
    std::function<void(const QString& text)> Confirm;  // an OK button only
    std::function<bool(const QString& text)> AskYesNo; // true for Yes
};

// Run on every log-in response before anything else. A build below WorkVersion is forced to
// update; one below CurrentVersion is offered the update. When the update is taken, the
// download address is opened and the result is true: the program must end at once, without
// logging out. Only web addresses (http, https) are handed to the desktop, fully encoded: the
// address comes from the network and must not start a local program. An address that is
// refused or that nothing opens is told through Confirm; then only a forced update still ends
// the program.
bool UpdateEndsProgram(int applicationVersion, const UpdateOffer& offer,
                       const UpdatePrompts& prompts, IUrlOpener& opener);

} // namespace farbidder::support
