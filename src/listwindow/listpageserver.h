#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace farbidder::app {

class IPrompter;
class TfrmWeb;

// The list pages' program: every request line opens a page in a window of its own. When the
// buyer has closed the last one it says how many requests it has read, so the client can tell
// whether a page it asked for since is still on its way.
class TListPageServer {
public:
    explicit TListPageServer(IPrompter& prompter);
    // Windows still open go with it.
    ~TListPageServer();
    TListPageServer(const TListPageServer&) = delete;
    TListPageServer& operator=(const TListPageServer&) = delete;

    void Take(const QByteArray& line);
    // A request line that could not be read whole (too long): it counts as read.
    void TakeUnreadable(const QString& reason);

    // No window is open after `requests` requests were read.
    std::function<void(int requests)> OnIdle;
    // A request that opened nothing, and why.
    std::function<void(const QString& reason)> OnError;

    QList<TfrmWeb*> Windows() const;

private:
    void Closed(const QObject* window);
    void Refuse(const QString& reason);

    IPrompter& prompter_;
    int requests_ = 0;
    // Held as widgets: a window reports its end when only its QWidget part is left.
    QList<QPointer<QWidget>> windows_;
};

} // namespace farbidder::app
