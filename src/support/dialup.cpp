/*
 * Drives a dial-up entry through IDialUpBackend and turns the states it reports into English text.
 * Dial hangs up the current line, checks the entry and starts dialling. Post queues the backend's
 * progress notifications, and Deliver releases one per timer timeout, updating State and raising
 * OnAsyncEvent. The list calls pass each result to their event and return the backend's code.
 */
#include "support/dialup.h"

#include <QHash>

namespace farbidder::support {

using namespace Qt::StringLiterals;

namespace {

const QHash<int, QString>& StateTexts()
{
    // Built once on first use; a state without an entry yields an empty text through value().
    static const QHash<int, QString> texts = {
        {0, u"Opening port"_s},
        {1, u"Port opened"_s},
        {2, u"Connecting device"_s},
        {3, u"Device connected"_s},
        {4, u"All devices connected"_s},
        {5, u"Start authenticating"_s},
        {6, u"Authentication: notify"_s},
        {7, u"Authentication: retry"_s},
        {8, u"Authentication: callback"_s},
        {9, u"Authentication: change password"_s},
        {10, u"Authentication: projecting"_s},
        {11, u"Authentication: link speed"_s},
        {12, u"Authentication: acknowledge"_s},
        {13, u"Authentication: reauthenticate"_s},
        {14, u"Authenticated"_s},
        {15, u"Preparing for callback"_s},
        {16, u"Waiting for modem reset"_s},
        {17, u"Waiting for callback"_s},
        {18, u"Projected"_s},
        {19, u"Start authentication"_s},
        {20, u"Callback complete"_s},
        {21, u"Logging on network"_s},
        {4096, u"Interactive"_s},
        {4097, u"Retry Authentication"_s},
        {4098, u"Callback set by caller"_s},
        {4099, u"Password expired"_s},
        {dialstate::Connected, u"Connected"_s},
        {dialstate::Disconnected, u"Disconnected"_s},
    };
    return texts;
}

} // namespace

TDialUp::TDialUp(IDialUpBackend& backend, const TimerFactory& timers)
    : backend_(backend), eventTimer_(timers())
{
    eventTimer_->OnTimeout = [this] { Deliver(); };
}

QString TDialUp::StatusText(int state, int error) const
{
    // A nonzero error wins: the text is then the backend's message, not the state's.
    return error != 0 ? backend_.ErrorText(error) : StateTexts().value(state);
}

void TDialUp::AdoptConnection(const QString& handle, int state)
{
    handle_ = handle;
    state_ = state;
}

int TDialUp::ListEntries()
{
    // Entries is rebuilt on each call, and names are added even when the backend returns a nonzero
    // code.
    Entries.clear();
    QStringList names;
    const int code = backend_.ListEntries(names);
    for (const QString& name : names) {
        Entries.append(name);
        if (OnEntryGet)
            OnEntryGet(name);
    }
    return code;
}

int TDialUp::ListActiveConnections()
{
    QList<TDialUpConnection> connections;
    const int code = backend_.ListActiveConnections(connections);
    for (const TDialUpConnection& c : connections) {
        if (OnActiveConnection)
            OnActiveConnection(c.Handle, c.State, StatusText(c.State, c.Error), c.EntryName,
                               c.DeviceType, c.DeviceName);
    }
    return code;
}

int TDialUp::Dial()
{
    // Any earlier line is hung up first, even when the entry check then fails.
    HangUp();
    if (const int code = backend_.CheckEntry(Entry); code != 0) {
        if (OnError)
            OnError(code, u"GetEntryDialParams failed"_s);
        return code;
    }
    // The backend writes the new connection's handle into handle_ during Dial.
    handle_.clear();
    if (OnDialing)
        OnDialing();
    // Notifications can arrive while Dial is still running; Post only queues them, so OnAsyncEvent
    // never fires inside this call.
    const int code =
        backend_.Dial(Entry, handle_, [this](int state, int error) { Post(state, error); });
    if (code != 0 && OnError)
        OnError(code, backend_.ErrorText(code));
    return code;
}

void TDialUp::HangUp()
{
    // Events already queued are not dropped; they are still delivered afterwards and set state_
    // again.
    if (!handle_.isEmpty())
        backend_.HangUp(handle_);
    handle_.clear();
    state_ = dialstate::Disconnected;
}

void TDialUp::Post(int state, int error)
{
    pending_.emplace_back(state, error);
    // The timer is started only when idle, so a burst of posts shares one pending timeout instead
    // of restarting it.
    if (!eventTimer_->IsActive())
        eventTimer_->Start(std::chrono::milliseconds(1));
}

void TDialUp::Deliver()
{
    // Stopping first makes each timeout deliver exactly one event; the timer restarts only while
    // more wait, so three queued events take three turns of the event loop.
    eventTimer_->Stop();
    if (pending_.empty())
        return;
    const auto [state, error] = pending_.front();
    pending_.pop_front();
    if (!pending_.empty())
        eventTimer_->Start(std::chrono::milliseconds(1));
    // The state is set before the handler runs, so State() read inside it is already the delivered
    // state.
    state_ = state;
    if (OnAsyncEvent)
        OnAsyncEvent(state, StatusText(state, error), error);
}

} // namespace farbidder::support
