#pragma once

#include "qtui/mainwindow.h"
#include "client/clockcontroller.h"
#include "client/listpagewindows.h"
#include "client/iloginforms.h"
#include "client/loginprocedure.h"
#include "common/faketimer.h"
#include "common/instanttimers.h"
#include "common/recordingclockscreen.h"
#include "hall/hall.h"
#include "common/scriptedprompter.h"
#include "support/clientupdate.h"
#include "support/dialupprocedure.h"
#include "support/translation.h"
#include "support/clientsettings.h"

#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

namespace farbidder::test {

// The two forms of the log-in without a person: the log-in form takes the next password of the
// script as if typed and connect pressed (none left: "Annuler"), answering once the event loop
// is back as the real form does; the progress form records its texts.
class ScriptedLoginForms final : public app::ILoginForms {
public:
    explicit ScriptedLoginForms(support::TRegInst& settings);

    std::deque<QString> Passwords;
    int Asked = 0;
    int Closed = 0;
    bool Connecting = false;
    QStringList Progress;
    // The buyer closes the progress form.
    void CancelConnecting();

    void AskForLogin(std::function<void(bool connect)> answer) override;
    void ShowConnecting(std::function<void()> cancelled) override;
    void CloseConnecting() override;
    void ShowProgress(const QString& text) override { Progress << text; }
    QString ProgressText(const QString& key) const override { return words_.Lookup(key); }

private:
    support::TRegInst& settings_;
    support::TBaseMultiLang words_;
    std::function<void()> cancelled_;
    QObject context_;
};

// Addresses opened with the desktop, as a list.
class RecordingOpener final : public support::IUrlOpener {
public:
    QStringList Opened;
    bool OpenUrl(const QString& url) override
    {
        Opened << url;
        return true;
    }
};

// The list pages asked for, as a list; `Accept` false stands for a program that cannot run.
class RecordingListPages final : public app::IListPageWindows {
public:
    QList<app::TListPageRequest> Requests;
    bool Accept = true;
    bool Open(const app::TListPageRequest& request) override
    {
        Requests << request;
        return Accept;
    }
};

// The operating system's dial-up entries and lines, as a test sets them.
class PhoneBook final : public support::IDialUpBackend {
public:
    QStringList Entries;
    QList<support::TDialUpConnection> Active;
    int Dials = 0;

    int ListEntries(QStringList& names) override
    {
        names = Entries;
        return 0;
    }
    int ListActiveConnections(QList<support::TDialUpConnection>& connections) override
    {
        connections = Active;
        return 0;
    }
    int CheckEntry(const QString&) override { return 0; }
    int Dial(const QString&, QString&, const Notify&) override
    {
        ++Dials;
        return 0;
    }
    void HangUp(const QString&) override {}
    QString ErrorText(int) const override { return {}; }
};

// The buyer's client of the program without its forms: the clock controller (recording screen,
// fake timers), the real main window and the real log-in, with scripted forms and prompts, its
// settings in a folder of its own, and a phone book of its own for the dial-up step. Its lines
// leave from `address`.
struct LoginRig {
    // `boxes`: the program's own boxes instead of the scripted prompts.
    explicit LoginRig(const QByteArray& address = {}, const QStringList& arguments = {},
                      app::IPrompter* boxes = nullptr);
    ~LoginRig();

    // The settings of a buyer of the hall.
    static void PointAt(support::TRegInst& settings, const hall::THallConfig& hall,
                        const QString& buyer = QStringLiteral("ACH1001"));
    // Runs the whole log-in, and waits until it is over (logged in, given up or cancelled) and
    // the boxes it asked for are shown; false when it did not end in time.
    bool LogIn();
    // Logs out and waits until the log-out is done.
    bool LogOut();

    // How long the log-in's 15 s waits take here.
    std::chrono::milliseconds waitTime{10000};

    QTemporaryDir dir;
    FakeTimers timers;
    support::TRegInst settings;
    ScriptedPrompter prompter;
    app::IPrompter& prompts;
    serverdata::TdmAsta asta;
    app::TdmKlok klok;
    TRecordingKlokScherm screen;
    RecordingListPages lists;
    app::TfrmHoofdScherm window;
    ScriptedLoginForms forms;
    RecordingOpener opener;
    PhoneBook phoneBook;
    support::TDialUp dialUp;
    // What the dial-up step's progress window showed.
    QStringList dialUpLines;
    support::TDialUpProcedure dialUpProcedure;
    app::TLoginProcedure login;
    int endings = 0;
};

// A quick hall on addresses of its own (block 0 to 30 of 127.0.55.x): central system, the two
// gateways, data server, list pages; then addresses for buyers.
class LoginHallTest : public ::testing::Test {
protected:
    QByteArray Address(int block, int n) const;
    // The hall's configuration for `block` of the addresses `net` ("127.0.55." unless told), to
    // change before StartHall.
    hall::THallConfig& Configure(int block, const QByteArray& net = QByteArrayLiteral("127.0.55."));
    void StartHall();
    // A client on buyer address `n` of the block, pointed at the hall.
    std::unique_ptr<LoginRig> NewClient(int n = 5, const QString& buyer = QStringLiteral("ACH1001"),
                                        app::IPrompter* boxes = nullptr);
    // Lines of the hall's log that contain `text`.
    QStringList HallLog(const QString& text) const;

    QTemporaryDir dir_;
    QByteArray net_;
    int block_ = 0;
    hall::THallConfig config_;
    std::unique_ptr<hall::THall> hall_;
    QStringList hallLog_;
    // What reached the central system from the buyers.
    int logins_ = 0;
    int logouts_ = 0;
};

} // namespace farbidder::test
