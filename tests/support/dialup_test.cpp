/*
 * Tests TDialUp and TDialUpProcedure against a scripted dial-up backend and fake timers. The
 * backend reports all its states inside Dial, and TDialUp must hand them on only later, on 1 ms
 * ticks that FireEventTicks drives by hand. The procedure fixture records the progress window's
 * lines. RunWhile uses afterDial to post work to the event loop, so the ticks and the test's
 * action (cancel, time out) happen while the procedure waits. Run then pumps the loop until the
 * procedure reports its result.
 */
#include "common/eventloop.h"
#include "common/faketimer.h"
#include "support/dialup.h"
#include "support/dialupprocedure.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace Qt::StringLiterals;
using namespace farbidder::support;
using farbidder::test::FakeTimers;

namespace {

// The dial-up service as a test arranges it; dialling reports the scripted states at once, the
// way a service may notify before its dial call has returned.
class FakeBackend final : public IDialUpBackend {
public:
    // Names that ListEntries reports and CheckEntry accepts.
    QStringList entries;
    QList<TDialUpConnection> active;
    QList<std::pair<int, int>> script; // states (and errors) reported when dialling
    // What Dial returns. A non-zero code is passed on as the dial's error.
    int dialCode = 0;
    // Runs after the scripted notifications and before Dial returns.
    std::function<void()> afterDial;
    QStringList dialled;
    QStringList hungUp;

    int ListEntries(QStringList& names) override
    {
        names = entries;
        return 0;
    }
    int ListActiveConnections(QList<TDialUpConnection>& connections) override
    {
        connections = active;
        return 0;
    }
    // 623 for any name not in entries, which the error test expects from Dial.
    int CheckEntry(const QString& entry) override { return entries.contains(entry) ? 0 : 623; }
    int Dial(const QString& entry, QString& handle, const Notify& notify) override
    {
        dialled.append(entry);
        // For example, "/active/Provider". The tests compare hungUp against this handle.
        handle = u"/active/"_s + entry;
        for (const auto& [state, error] : script)
            notify(state, error);
        if (afterDial)
            afterDial();
        return dialCode;
    }
    void HangUp(const QString& handle) override { hungUp.append(handle); }
    QString ErrorText(int code) const override { return u"error "_s + QString::number(code); }
};

struct RecordingProgress final : IDialUpProgress {
    explicit RecordingProgress(QStringList& lines) : lines_(lines) {}
    void AddLine(const QString& text) override { lines_.append(text); }
    QStringList& lines_;
};

class DialUp : public ::testing::Test {
protected:
    // Fires the 1 ms tick until no such timer exists or the first one found is stopped.
    void FireEventTicks()
    {
        while (FakeTimers::Timer* tick = timers.WithInterval(std::chrono::milliseconds(1))) {
            if (!tick->IsActive())
                return;
            tick->Fire();
        }
    }

    FakeBackend backend;
    FakeTimers timers;
    // Declared after backend and timers, which it refers to, so both are built first.
    TDialUp dialUp{backend, timers.Factory()};
};

TEST_F(DialUp, NotificationsArriveInOrderOnTheirOwnTicks)
{
    backend.entries = {u"Provider"_s};
    backend.script = {{0, 0}, {14, 0}, {dialstate::Connected, 0}};
    QStringList events;
    dialUp.OnDialing = [&] { events.append(u"dialing"_s); };
    dialUp.OnAsyncEvent = [&](int state, const QString& text, int) {
        events.append(QString::number(state) + u' ' + text);
    };
    dialUp.Entry = u"Provider"_s;
    EXPECT_EQ(dialUp.Dial(), 0);
    EXPECT_EQ(events, QStringList{u"dialing"_s}); // nothing inside the dial call itself
    EXPECT_EQ(dialUp.Handle(), u"/active/Provider"_s);
    FireEventTicks();
    EXPECT_EQ(events, (QStringList{u"dialing"_s, u"0 Opening port"_s, u"14 Authenticated"_s,
                                   u"8192 Connected"_s}));
    EXPECT_EQ(dialUp.State(), dialstate::Connected);

    dialUp.HangUp();
    EXPECT_EQ(backend.hungUp, QStringList{u"/active/Provider"_s});
    EXPECT_EQ(dialUp.State(), dialstate::Disconnected);
}

TEST_F(DialUp, StatusTextsAndErrors)
{
    // Unknown states give an empty text. A non-zero error gives the backend's error text instead
    // of the state's text, as in 8193 with 1006.
    EXPECT_EQ(dialUp.StatusText(9, 0), u"Authentication: change password"_s);
    EXPECT_EQ(dialUp.StatusText(4099, 0), u"Password expired"_s);
    EXPECT_EQ(dialUp.StatusText(8193, 0), u"Disconnected"_s);
    EXPECT_EQ(dialUp.StatusText(22, 0), QString());
    EXPECT_EQ(dialUp.StatusText(8193, 1006), u"error 1006"_s);

    QStringList errors;
    dialUp.OnError = [&](int code, const QString& message) {
        errors.append(QString::number(code) + u' ' + message);
    };
    // "Gone" is not listed, so the entry check fails with 623 and nothing is dialled. Once listed,
    // the dial's own code 900 is reported with ErrorText.
    dialUp.Entry = u"Gone"_s;
    EXPECT_EQ(dialUp.Dial(), 623);
    backend.entries = {u"Gone"_s};
    backend.dialCode = 900;
    EXPECT_EQ(dialUp.Dial(), 900);
    EXPECT_EQ(errors, (QStringList{u"623 GetEntryDialParams failed"_s, u"900 error 900"_s}));
}

// The log-in's dial-up step, with a progress window that records its lines.
class DialProcedure : public DialUp {
protected:
    DialProcedure()
    {
        backend.entries = {u"Provider"_s, u"Backup"_s};
        // Records each entry the procedure lists, in order.
        dialUp.OnEntryGet = [this](const QString& entry) { listed.append(entry); };
    }
    FakeTimers::Timer* TimeOut() const
    {
        return timers.WithInterval(TDialUpProcedure::DialUpTimeOut);
    }
    // Runs the procedure; once it waits, the event loop delivers the service's notifications
    // and then runs duringWait. The connected flag it ends with.
    bool RunWhile(const QString& entry, const std::function<void()>& duringWait)
    {
        backend.afterDial = [&] {
            // The zero-time shot runs only once Run's wait pumps the event loop, which is after
            // Dial and the procedure's start have returned.
            QTimer::singleShot(0, [&] {
                FireEventTicks();
                duringWait();
            });
        };
        return Run(entry);
    }
    // Runs the procedure until it ends; nothing waits inside it.
    bool Run(const QString& entry)
    {
        // Empty until the procedure ends. If waitUntil gives up, the result is false.
        std::optional<bool> connected;
        procedure.Run(entry, [&connected](bool up) { connected = up; });
        EXPECT_TRUE(farbidder::test::waitUntil([&] { return connected.has_value(); }))
            << "the procedure ended";
        return connected.value_or(false);
    }

    QStringList lines;
    QStringList listed;
    TDialUpProcedure procedure{
        dialUp, [this] { return std::make_unique<RecordingProgress>(lines); }, timers.Factory()};
};

TEST_F(DialProcedure, ConnectsAndClosesTheProgressWindow)
{
    backend.script = {{0, 0}, {dialstate::Connected, 0}};
    EXPECT_TRUE(RunWhile(u"Provider"_s, [] {}));
    EXPECT_EQ(listed, (QStringList{u"Provider"_s, u"Backup"_s}));
    EXPECT_EQ(backend.dialled, QStringList{u"Provider"_s});
    // The connected state adds no progress line. The window closes and the timeout timer stops.
    EXPECT_EQ(lines, (QStringList{u"Calling..."_s, u"Opening port"_s}));
    EXPECT_FALSE(procedure.ProgressShown());
    EXPECT_FALSE(TimeOut()->IsActive());
}

TEST_F(DialProcedure, AnEntryThatIsAlreadyConnectedIsNotDialled)
{
    // The active connection's name differs from the entry in case, and still counts as the entry.
    backend.active = {
        {u"/active/7"_s, u"PROVIDER"_s, dialstate::Connected, 0, u"modem"_s, u"ttyUSB0"_s}};
    EXPECT_TRUE(Run(u"Provider"_s));
    EXPECT_TRUE(backend.dialled.isEmpty());
    EXPECT_FALSE(procedure.ProgressShown());
    EXPECT_EQ(dialUp.Entry, u"Provider"_s);
}

TEST_F(DialProcedure, ConnectionsOfOtherEntriesAreNotTakenOver)
{
    // Only a connection of the same entry is reused. One of Backup leaves Provider to be dialled.
    backend.active = {{u"/active/7"_s, u"Backup"_s, dialstate::Connected, 0, {}, {}}};
    backend.script = {{dialstate::Connected, 0}};
    EXPECT_TRUE(RunWhile(u"Provider"_s, [] {}));
    EXPECT_EQ(backend.dialled, QStringList{u"Provider"_s});
}

TEST_F(DialProcedure, CancellingEndsTheWaitAtOnce)
{
    // States 0 and 2 leave the procedure waiting. Cancel must hang up the dialled handle and end
    // at once.
    backend.script = {{0, 0}, {2, 0}};
    bool timerRanDuringWait = false;
    EXPECT_FALSE(RunWhile(u"Provider"_s, [&] {
        timerRanDuringWait = TimeOut()->IsActive();
        procedure.Cancel();
    }));
    EXPECT_TRUE(timerRanDuringWait);
    EXPECT_EQ(lines, (QStringList{u"Calling..."_s, u"Opening port"_s, u"Connecting device"_s}));
    EXPECT_EQ(backend.hungUp, QStringList{u"/active/Provider"_s});
    EXPECT_FALSE(procedure.ProgressShown());
}

TEST_F(DialProcedure, NoAnswerWithinTheTimeOutGivesUp)
{
    // After only the first state, the timeout timer fires and the procedure ends unconnected.
    backend.script = {{0, 0}};
    EXPECT_FALSE(RunWhile(u"Provider"_s, [&] { TimeOut()->Fire(); }));
    EXPECT_FALSE(procedure.ProgressShown());
    EXPECT_FALSE(procedure.Connected());
}

TEST_F(DialProcedure, MissingEntriesLeaveTheWindowOpenWithTheReason)
{
    // A missing entry or an empty list ends before dialling, leaving the window open with its
    // reason.
    EXPECT_FALSE(Run(u"Elsewhere"_s));
    EXPECT_TRUE(procedure.ProgressShown());
    EXPECT_EQ(lines, QStringList{u"The selected dialup was not found.\r\nIt is posible that this "
                                 u"connection was deleted!"_s});

    backend.entries.clear();
    lines.clear();
    EXPECT_FALSE(Run(u"Provider"_s));
    EXPECT_TRUE(procedure.ProgressShown());
    EXPECT_EQ(lines, QStringList{u"No dialup lines were found!"_s});
    EXPECT_TRUE(backend.dialled.isEmpty());
}

TEST_F(DialProcedure, OnceConnectedLaterDialsAreNotNeeded)
{
    backend.script = {{dialstate::Connected, 0}};
    EXPECT_TRUE(RunWhile(u"Provider"_s, [] {}));
    backend.script = {{dialstate::Disconnected, 1006}};
    // Once connected, a second run succeeds even with a failing script and a fired timeout.
    EXPECT_TRUE(RunWhile(u"Provider"_s, [&] { TimeOut()->Fire(); }));
    EXPECT_TRUE(procedure.Connected());
}

} // namespace
