#pragma once

#include <QString>
#include <QStringList>

namespace farbidder::app {

// The history of a list-page window: the addresses visited, in order, and the one on show. The
// browser tells it every address it is about to go to; back and forward only name the address
// to go to, and the history follows when the browser goes there.
class TWebHistory {
public:
    // An address already in the history becomes the current one; any other address ends the
    // history after the current entry (what lay ahead is dropped) and becomes current.
    void Navigating(const QString& address);

    bool CanGoBack() const { return index_ > 0; }
    bool CanGoForward() const { return index_ + 1 < entries_.size(); }
    // The address before or after the current one; empty when there is none.
    QString BackAddress() const;
    QString ForwardAddress() const;

    const QStringList& Entries() const { return entries_; }
    // -1 while the history is empty.
    qsizetype Index() const { return index_; }

private:
    QStringList entries_;
    qsizetype index_ = -1;
};

} // namespace farbidder::app
