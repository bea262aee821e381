#pragma once

#include "qtui/mainwindow.h"
#include "client/clockcontroller.h"
#include "client/iloginforms.h"
#include "client/loginprocedure.h"
#include "client/prompter.h"
#include "client/slaverelay.h"
#include "common/faketimer.h"
#include "common/recordingclockscreen.h"
#include "devices/buttonboard.h"
#include "hall/hall.h"
#include "protocol/multicastloopback.h"
#include "support/clientupdate.h"
#include "support/clientsettings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace farbidder::test {

// The log-in form's count-down: connect with the command line's password, once.
class CountDownForms final : public app::ILoginForms {
public:
    explicit CountDownForms(support::TRegInst& settings) : settings_(settings) {}

    void AskForLogin(std::function<void(bool connect)> answer) override;
    void ShowConnecting(std::function<void()>) override {}
    void CloseConnecting() override {}
    void ShowProgress(const QString&) override {}
    QString ProgressText(const QString& key) const override { return key; }

    int Asked = 0;

private:
    support::TRegInst& settings_;
};

// Prompts a slave has nobody to answer: each is recorded and answered no.
class UnattendedPrompter final : public app::IPrompter {
public:
    void Warning(const QString& text) override { Shown << text; }
    void Information(const QString& text) override { Shown << text; }
    void Error(const QString& text) override { Shown << text; }
    bool AskYesNo(const QString& text) override
    {
        Shown << text;
        return false;
    }
    void ShowLater(app::TPromptKind, const QString& text,
                   std::function<void()> closed = {}) override
    {
        Shown << text;
        if (closed)
            closed();
    }
    void AskLater(const QString& text, std::function<void(bool yes)> answer) override
    {
        Shown << text;
        answer(false);
    }
    QStringList Shown;
};

class NoUrlOpener final : public support::IUrlOpener {
public:
    bool OpenUrl(const QString&) override { return false; }
};

// A slave clock made the way the program makes it, without its forms: the clock controller with
// a recording screen, fake timers and a simulated board, the real main window given the command
// line, the real log-in, and the relay. Its lines leave from `address`; it relays to `groups`.
struct SlaveClient {
    SlaveClient(const QByteArray& address, const QStringList& arguments,
                app::TSlaveHallGroups groups);
    ~SlaveClient();

    // One poll of the hall's board.
    void PollBoard();

    QTemporaryDir dir;
    FakeTimers timers;
    support::TRegInst settings;
    UnattendedPrompter prompter;
    serverdata::TdmAsta asta;
    devices::TSimulatedBoard* board = nullptr;
    app::TdmKlok klok;
    TRecordingKlokScherm screen;
    app::TfrmHoofdScherm window;
    CountDownForms forms;
    NoUrlOpener opener;
    // The log-in's 15 s waits take this long here; its pauses pass at once.
    std::chrono::milliseconds waitTime{10000};
    app::TLoginProcedure login;
    std::unique_ptr<app::TSlaveRelay> relay;
};

// A quick hall in-process with its hall display, and a slave clock that logs in to it: each test
// on its own addresses of 127.0.60.x to 127.0.63.x and its own hall groups.
class SlaveHallTest : public ::testing::Test {
protected:
    // The hall of `block` (one per test, 0 to 30), its display on the block's groups.
    void StartHall(int block);
    // The slave started with "slave auctioncode=<code> clusterid=ACH1001 password=MAREE
    // astaip=<data server>", logged in by the log-in procedure; false when it is not.
    bool StartSlave(const QString& auctionCode);

    // The display's events for the hall clock from `from` on.
    QStringList DisplayEvents(int hallClock, qsizetype from = 0) const;
    // Waits until an event of the hall's log from `from` on holds `text`; its index, or -1.
    qsizetype AwaitLog(const QString& text, qsizetype from = 0,
                       std::chrono::milliseconds wait = std::chrono::milliseconds(15000)) const;

    static QByteArray Address(int block, int n);
    static app::TSlaveHallGroups Groups(int block);

    QTemporaryDir dir_;
    int block_ = 0;
    hall::THallConfig config_;
    std::unique_ptr<hall::THall> hall_;
    QStringList log_;
    std::unique_ptr<SlaveClient> slave_;
};

// Whether the hall's multicast goes round on the loopback interface; skips the test otherwise.
#define SKIP_WITHOUT_LOOPBACK_MULTICAST(group)                                                     \
    do {                                                                                           \
        QByteArray whyNot;                                                                         \
        if (!EnsureLoopbackMulticast(group, whyNot))                                               \
            GTEST_SKIP() << whyNot.constData();                                                    \
    } while (false)

} // namespace farbidder::test
