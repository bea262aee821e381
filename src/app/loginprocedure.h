#pragma once

#include "support/timer.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>

namespace farbidder::serverdata {
class TdmAsta;
}
namespace farbidder::support {
class IUrlOpener;
class TBaseMultiLang;
class TDialUpProcedure;
class TRegInst;
} // namespace farbidder::support

namespace farbidder::app {

class ILoginForms;
class IPrompter;
class TdmKlok;

// What the log-in and the log-out change on the main window.
class ILoginMenus {
public:
    virtual ~ILoginMenus() = default;
    // The list menu is hidden while the buyer is asked for his password.
    virtual void SetListMenuVisible(bool visible) = 0;
    virtual void HideClockMenu() = 0;
    // Every clock button back to its normal picture.
    virtual void ResetClockButtons() = 0;
    // Forgets the auction name of every clock.
    virtual void ClearAuctionNames() = 0;
};

// Everything the log-in works with.
struct TLoginParts {
    TdmKlok& Klok;
    serverdata::TdmAsta& Asta;
    support::TRegInst& Settings;
    IPrompter& Prompter;
    ILoginForms& Forms;
    ILoginMenus& Menus;
    // The download address of an update is opened with it.
    support::IUrlOpener& Opener;
    // The main window's word list ("@msgLoginFailure", "@msgCheckConnection", "@LoginError").
    const support::TBaseMultiLang& Words;
    // The dial-up step; none: the log-in never dials.
    support::TDialUpProcedure* DialUp = nullptr;
    // The pauses of the log-in and the log-out (the event loop runs meanwhile).
    support::TimerFactory Timers = support::QtTimerFactory();
};

// The log-in and the log-out of the buyer. The log-in asks for the password, dials when the
// settings say so, joins the central system, logs in, opens the data server and starts watching
// the line; a refused log-in tells the buyer why and asks again, until a log-in succeeds or the
// buyer cancels. Every wait lets the event loop run. The central system's answer to the log-in
// may also make the buyer take a new version, which ends the program.
class TLoginProcedure {
public:
    static constexpr std::chrono::milliseconds DialUpSettleTime{3500};
    static constexpr std::chrono::milliseconds LogoutFlushTime{100};

    explicit TLoginProcedure(const TLoginParts& parts);
    ~TLoginProcedure();
    TLoginProcedure(const TLoginProcedure&) = delete;
    TLoginProcedure& operator=(const TLoginProcedure&) = delete;

    void Login();
    void Logout();

    // From a successful log-in until the log-out or a failure; the main window offers the
    // log-in command only while it is false.
    bool Connected() const { return connected_; }
    // The dial-up entry chosen on the log-in form's settings page.
    QString DialUpEntry;

    // The program must end now (a new version is being fetched); raised once.
    std::function<void()> OnEndProgram;
    // Slave mode: sets up the hall relay's network at every log-in, before the progress form.
    std::function<void()> SetUpHallNetwork;

    // The two steps behind the progress form, run by Login. True when logged in.
    bool ConnectCentral();
    void ConnectDataServer();

private:
    bool LoginOnce();
    bool DialIfAsked();
    void RunConnectProcedure();
    void JoinCentralSystem();
    void LoginResponse(int result, int currentVersion, int workVersion,
                       const QByteArray& astaPublicIp, const QByteArray& astaPrivateIp,
                       const QByteArray& urlNewVersion);
    bool UpdateEndsProgram(int currentVersion, int workVersion, const QByteArray& url);
    void Refused(const QString& loginStatus, const QString& centralStatus);
    void Pause(std::chrono::milliseconds time);
    QString Word(const QString& key) const;

    TLoginParts parts_;
    bool connected_ = false;
    bool loginAborted_ = false;
    bool ending_ = false;
};

// The data server's address as the log-in response gives it: "host:port", or the host alone
// (port 0: the data-server client keeps its own port). A port that is not a number is 0.
struct TDataServerAddress {
    QByteArray Host;
    int Port = 0;
};
TDataServerAddress SplitDataServerAddress(const QByteArray& address);

} // namespace farbidder::app
