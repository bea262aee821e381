/*
 * Drives one dial-up attempt on a TDialUp. Run lists the entries and live connections and returns
 * at once when nothing needs dialling; otherwise it stores the callback, starts the time-out and
 * dials. The dial-up's callbacks, set in the constructor, adopt a matching live connection, finish
 * on Connected, or pass text to the progress window. The timer or Cancel ends the wait through
 * EndWait, which closes the window and fires the stored callback.
 */
#include "support/dialupprocedure.h"

#include <utility>

namespace farbidder::support {

using namespace Qt::StringLiterals;

TDialUpProcedure::TDialUpProcedure(TDialUp& dialUp, DialUpProgressFactory progress,
                                   const TimerFactory& timers)
    : dialUp_(dialUp), createProgress_(std::move(progress)), timeOut_(timers())
{
    timeOut_->OnTimeout = [this] {
        timeOut_->Stop();
        EndWait();
    };
    dialUp_.OnActiveConnection = [this](const QString& handle, int state, const QString&,
                                        const QString& entry, const QString&,
                                        const QString&) { Adopt(handle, state, entry); };
    // The text of the Connected event reaches no window, since progress_ was just reset and
    // AddLine skips a null one.
    dialUp_.OnAsyncEvent = [this](int state, const QString& text, int) {
        if (state == dialstate::Connected) {
            connected_ = true;
            progress_.reset();
            EndWait();
        }
        AddLine(text);
    };
    dialUp_.OnError = [this](int, const QString& message) { AddLine(message); };
}

void TDialUpProcedure::Adopt(const QString& handle, int state, const QString& entry)
{
    // An empty choice matches no connection.
    const QString wanted = chosen_.trimmed();
    // Matching is a case-insensitive substring test, so a choice "work" adopts an entry "Work
    // VPN".
    if (wanted.isEmpty() || !entry.contains(wanted, Qt::CaseInsensitive))
        return;
    dialUp_.Entry = entry;
    dialUp_.AdoptConnection(handle, state);
    if (state == dialstate::Connected)
        connected_ = true;
}

void TDialUpProcedure::Run(const QString& chosenEntry, std::function<void(bool connected)> done)
{
    Cancel();
    chosen_ = chosenEntry;
    if (!progress_)
        progress_ = createProgress_();
    dialUp_.ListEntries();
    dialUp_.ListActiveConnections();
    if (dialUp_.Entries.isEmpty()) {
        AddLine(u"No dialup lines were found!"_s);
        return done(connected_);
    }
    if (!dialUp_.Entries.contains(chosenEntry) && progress_) {
        AddLine(u"The selected dialup was not found.\r\nIt is posible that this connection was "
                u"deleted!"_s);
        return done(connected_);
    }
    dialUp_.ClearHandle();
    dialUp_.Entry = chosenEntry.trimmed();
    if (dialUp_.State() == dialstate::Connected) {
        progress_.reset();
        return done(connected_);
    }
    // It is stored before Dial so that events arriving while dialling find the waiting run.
    done_ = std::move(done);
    timeOut_->Start(DialUpTimeOut);
    dialUp_.Dial();
    AddLine(u"Calling..."_s);
}

void TDialUpProcedure::Cancel()
{
    if (!done_)
        return;
    if (!connected_)
        dialUp_.HangUp();
    EndWait();
}

void TDialUpProcedure::AddLine(const QString& text)
{
    if (progress_)
        progress_->AddLine(text);
}

void TDialUpProcedure::EndWait()
{
    timeOut_->Stop();
    progress_.reset();
    // Clearing done_ before calling it keeps the callback to one call, and lets the callback start
    // a new Run without Cancel seeing a wait.
    if (const std::function<void(bool)> done = std::exchange(done_, nullptr))
        done(connected_);
}

} // namespace farbidder::support
