#pragma once

#include "support/timer.h"

#include <QByteArray>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

namespace farbidder::app {

// The kinds of relay a slave clock sends the hall. The hall's displays show the newest of each,
// so a newer relay of a kind replaces one of the same kind still waiting. The first five make
// up the sale (price, buyer, dots, auction, lot) and are the last to be given up.
enum class THallRelayKind {
    Price,
    BuyerInfo,
    DotStatus,
    AuctionInfo,
    Currentlot,
    Nextlots,
    Clockmessage,
    LimitUpdate,
};

// The relays on their way to the hall's multicast, which leaves one datagram every 60 ms: what
// the clock produces faster (a step every 30 ms, next lots without end from a gateway gone
// wrong) waits here, at most one of each kind, instead of piling up behind the multicast. So the
// memory it takes is bounded, and so is the delay of any relay: each waits for at most those
// queued before it, one interval each. Relays go out in the order of their newest submission.
class THallRelayQueue {
public:
    // A little above the multicast's own gap, so its queue never grows from ours.
    static constexpr std::chrono::milliseconds Interval{70};
    // Far above what one clock makes (one relay of each kind for each hall clock); beyond it,
    // the oldest relay that is not part of the sale is given up.
    static constexpr std::size_t MaxWaiting = 32;

    using Send = std::function<void()>;

    explicit THallRelayQueue(const support::TimerFactory& timers);

    // Sends at once when nothing went out in the last interval and nothing waits; otherwise it
    // waits its turn, replacing a relay of the same kind and key still waiting. The key tells
    // apart relays of one kind that do not replace each other: the hall clock, and for a credit
    // limit the buyer, for a clock message its type and id.
    void Submit(THallRelayKind kind, const QByteArray& key, Send send);
    std::size_t Waiting() const { return waiting_.size(); }

private:
    struct Relay {
        THallRelayKind Kind;
        QByteArray Key;
        Send Write;
    };
    void SendNext();
    void GiveUpOne();

    std::unique_ptr<support::ITimer> timer_;
    std::deque<Relay> waiting_;
};

} // namespace farbidder::app
