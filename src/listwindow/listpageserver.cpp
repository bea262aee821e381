/*
 * Opens a window for each readable request line, tracks the open windows through QPointer, and
 * reports idle with the request count when none is left.
 */
#include "listwindow/listpageserver.h"

#include "listwindow/webwindow.h"
#include "client/listpagerequest.h"

namespace farbidder::app {

using namespace Qt::StringLiterals;

TListPageServer::TListPageServer(IPrompter& prompter) : prompter_(prompter) {}

TListPageServer::~TListPageServer()
{
    // Cleared first, so windows deleted below, which reach Closed, report no idle.
    OnIdle = nullptr;
    // A window takes its own menus with it, which are windows too: copies, not the list.
    const QList<QPointer<QWidget>> windows = windows_;
    windows_.clear();
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
}

QList<TfrmWeb*> TListPageServer::Windows() const
{
    QList<TfrmWeb*> open;
    for (const QPointer<QWidget>& window : windows_) {
        if (auto* page = qobject_cast<TfrmWeb*>(window.data()))
            open << page;
    }
    return open;
}

void TListPageServer::Take(const QByteArray& line)
{
    // Every line counts, refused or not, so the idle count matches the lines the client wrote.
    ++requests_;
    QString error;
    const std::optional<TListPageRequest> request = TListPageRequest::FromLine(line, error);
    if (!request) {
        Refuse(error);
        return;
    }
    TfrmWeb* window = OpenListPage(request->Title, request->Address, request->AddressBoxEnabled,
                                   request->Language, prompter_);
    if (!window) {
        Refuse(u"no window could be made for "_s + request->Address);
        return;
    }
    windows_ << window;
    // The window is the connection's context, so the connection ends with it; Closed receives the
    // destroyed object.
    QObject::connect(window, &QObject::destroyed, window,
                     [this](const QObject* gone) { Closed(gone); });
}

void TListPageServer::TakeUnreadable(const QString& reason)
{
    ++requests_;
    Refuse(reason);
}

void TListPageServer::Closed(const QObject* window)
{
    // Drops the closed window and any pointer QPointer has already nulled.
    windows_.removeIf(
        [window](const QPointer<QWidget>& open) { return !open || open.data() == window; });
    if (windows_.isEmpty() && OnIdle)
        OnIdle(requests_);
}

void TListPageServer::Refuse(const QString& reason)
{
    if (OnError)
        OnError(reason);
    // The client waits for this to end the program when nothing is open.
    if (windows_.isEmpty() && OnIdle)
        OnIdle(requests_);
}

} // namespace farbidder::app
