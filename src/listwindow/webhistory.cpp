/*
 * Keeps the visited addresses and the index of the one on show; Navigating either moves to a known
 * entry or cuts the list after the current one and appends.
 */
#include "listwindow/webhistory.h"

namespace farbidder::app {

void TWebHistory::Navigating(const QString& address)
{
    if (const qsizetype known = entries_.indexOf(address); known >= 0) {
        index_ = known;
        return;
    }
    // Example: entries A, B, C at index 0, going to D leaves A, D at index 1. An empty history
    // (index -1) resizes to 0.
    entries_.resize(index_ + 1);
    entries_.append(address);
    index_ = entries_.size() - 1;
}

QString TWebHistory::BackAddress() const
{
    return CanGoBack() ? entries_[index_ - 1] : QString();
}

QString TWebHistory::ForwardAddress() const
{
    return CanGoForward() ? entries_[index_ + 1] : QString();
}

} // namespace farbidder::app
