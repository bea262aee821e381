#pragma once

#include "support/timer.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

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
    // The log-in's waits and the log-out's pause.
    support::TimerFactory Timers = support::QtTimerFactory();
};

// The log-in and the log-out of the buyer. The log-in asks for the password, dials when the
// settings say so, joins the central system, logs in, opens the data server and starts watching
// the line; a refused log-in tells the buyer why and asks again, until a log-in succeeds or the
// buyer cancels. The central system's answer to the log-in may also make the buyer take a new
// version, which ends the program.
//
// Nothing here waits in a nested event loop: the log-in is a state machine on the event loop.
// Each wait is a step of its own, left by the event it waits for (the form's answer, the join
// answer, the log-in answer, the data server's answers) or by its timer, so the clock, the line
// and the buyer's keys go on meanwhile. Every box the log-in shows opens after the handler that
// asks for it has returned, and what follows the box runs when the buyer has closed it.
class TLoginProcedure {
public:
    // From the progress form shown to the first connect step.
    static constexpr std::chrono::milliseconds StartDelay{1000};
    // For the join answer, the log-in answer and the data server each.
    static constexpr std::chrono::milliseconds ConnectTimeOut{15000};
    static constexpr std::chrono::milliseconds DialUpSettleTime{3500};
    static constexpr std::chrono::milliseconds LogoutFlushTime{100};

    explicit TLoginProcedure(const TLoginParts& parts);
    ~TLoginProcedure();
    TLoginProcedure(const TLoginProcedure&) = delete;
    TLoginProcedure& operator=(const TLoginProcedure&) = delete;

    // Starts the log-in and returns. One log-in at a time: while one is under way (its log-in
    // form, progress form or failure box included) this does nothing; asked during a log-out's
    // pause, it starts once the log-out is done; after a new version was taken, never.
    void Login();
    // Logs the buyer out. A log-in under way in its connect steps is given up without a word
    // (its progress form closes). `done` runs once the log-out is complete: after the pause that
    // lets FarbidderLogout leave, or at once when nothing was sent. A log-out asked while one is
    // pausing joins it.
    void Logout(std::function<void()> done = {});

    // From a successful log-in until the log-out or a failure; the main window offers the
    // log-in command only while it is false.
    bool Connected() const { return connected_; }
    // A log-in is under way, from Login until it succeeded, failed for good or was cancelled.
    bool Busy() const { return step_ != TStep::Idle; }
    // The dial-up entry chosen on the log-in form's settings page.
    QString DialUpEntry;

    // The program must end now (a new version is being fetched); raised once.
    std::function<void()> OnEndProgram;
    // Slave mode: sets up the hall relay's network at every log-in, before the progress form.
    std::function<void()> SetUpHallNetwork;

private:
    enum class TStep {
        Idle,
        AskingPassword,
        Dialling,
        Settling,
        Starting,
        Joining,
        AwaitingAnswer,
        AskingUpdate,
        OpeningDataServer,
        ReadingListAddress,
        ShowingFailure,
    };

    // The steps, in the order a log-in goes through them (loginprocedure.cpp, connectsteps.cpp).
    void AskForPassword();
    void PasswordGiven();
    void StartConnecting();
    void ConnectCentral();
    void JoinCentralSystem();
    void CentralJoined();
    void SendLogin();
    void CentralLoggedIn();
    void CentralFailed();
    void ConnectDataServer();
    void DataServerChanged();
    void DataServerUnreachable();
    void ReadListAddress();
    void LoggedIn();
    void WaitTimedOut();

    // The central system's answer (loginresponse.cpp).
    void LoginResponse(int result, int currentVersion, int workVersion,
                       const QByteArray& astaPublicIp, const QByteArray& astaPrivateIp,
                       const QByteArray& urlNewVersion);
    bool OfferUpdate(int currentVersion, int workVersion, const QByteArray& url,
                     std::function<void()> declined);
    void ApplyResult(int result, const QByteArray& astaPublicIp, const QByteArray& astaPrivateIp);
    void Refused(const QString& loginStatus, const QString& centralStatus);

    // The step is still the one a callback was made for.
    bool Current(quint64 attempt, TStep step) const { return attempt == attempt_ && step_ == step; }
    void WaitFor(TStep step, std::chrono::milliseconds time);
    // Runs a step; an error in it ends the log-in with "@LoginError" and its text.
    void Guarded(const std::function<void()>& step);
    void Abandon();
    void CloseSession(std::function<void()> done);
    void FinishLogout();
    QString Word(const QString& key) const;

    TLoginParts parts_;
    TStep step_ = TStep::Idle;
    // Counts the log-ins and their abandonments: a callback of an earlier one changes nothing.
    quint64 attempt_ = 0;
    std::unique_ptr<support::ITimer> wait_;
    std::unique_ptr<support::ITimer> logoutPause_;
    std::vector<std::function<void()>> afterLogout_;
    bool connected_ = false;
    bool loginAborted_ = false;
    bool dialledUp_ = false;
    bool loggingOut_ = false;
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
