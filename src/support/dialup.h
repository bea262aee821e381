#pragma once

#include "support/timer.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace farbidder::support {

// Connection states of a dial-up line as the client reports them; the texts of the states are
// in TDialUp::StatusText.
namespace dialstate {
constexpr int OpeningPort = 0;
constexpr int Connected = 8192;
constexpr int Disconnected = 8193;
} // namespace dialstate

// One active connection of a dial-up entry.
struct TDialUpConnection {
    QString Handle; // identifies the connection to hang it up
    QString EntryName;
    int State = dialstate::Disconnected;
    int Error = 0;
    QString DeviceType;
    QString DeviceName;
};

// The operating system's dial-up service (on Linux NetworkManager, support/nmdialup.h). Error
// codes are 0 for success; ErrorText gives the service's message for a code.
class IDialUpBackend {
public:
    using Notify = std::function<void(int state, int error)>;

    virtual ~IDialUpBackend() = default;
    virtual int ListEntries(QStringList& names) = 0;
    virtual int ListActiveConnections(QList<TDialUpConnection>& connections) = 0;
    // Whether the entry can be dialled: its stored dial parameters can be read.
    virtual int CheckEntry(const QString& entry) = 0;
    // Starts dialling; progress comes through notify, on the event-loop thread, also while the
    // call is still running. handle identifies the connection being made.
    virtual int Dial(const QString& entry, QString& handle, const Notify& notify) = 0;
    virtual void HangUp(const QString& handle) = 0;
    virtual QString ErrorText(int code) const = 0;
};

// Lists the dial-up entries and active connections and dials an entry asynchronously, reporting
// its progress through events. The service's notifications are handed over one at a time by a
// 1 ms timer, in order, so that every handler runs on its own turn of the event loop and never
// inside the call that caused it.
class TDialUp {
public:
    explicit TDialUp(IDialUpBackend& backend, const TimerFactory& timers = QtTimerFactory());

    // The English text of a connection state; the service's message when an error comes with it.
    QString StatusText(int state, int error) const;

    QStringList Entries;
    QString Entry;

    const QString& Handle() const { return handle_; }
    int State() const { return state_; }
    // Takes over an already active connection, as found by ListActiveConnections.
    void AdoptConnection(const QString& handle, int state);
    void ClearHandle() { handle_.clear(); }

    int ListEntries();
    int ListActiveConnections();
    // Dials Entry; returns the error code of starting (0 when dialling has begun).
    int Dial();
    void HangUp();

    std::function<void(const QString& entry)> OnEntryGet;
    std::function<void()> OnDialing;
    std::function<void(int state, const QString& text, int error)> OnAsyncEvent;
    std::function<void(int code, const QString& message)> OnError;
    std::function<void(const QString& handle, int state, const QString& stateText,
                       const QString& entry, const QString& deviceType, const QString& deviceName)>
        OnActiveConnection;

private:
    void Post(int state, int error);
    void Deliver();

    IDialUpBackend& backend_;
    QString handle_;
    int state_ = dialstate::Disconnected;
    std::deque<std::pair<int, int>> pending_;
    std::unique_ptr<ITimer> eventTimer_;
};

} // namespace farbidder::support
