#pragma once

#include "support/timer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <deque>
#include <memory>
#include <vector>

namespace farbidder::messaging {

// Up to this many peers or applications a list is walked; beyond it lookups remember positions.
inline constexpr std::size_t kWalkedListSize = 8;

// A list that owns its items one by one, so an item keeps its address while others come and go.
// Any handler may remove items or clear the list while a walk over it runs: the walk holds the
// items of its snapshot, and an item the list dropped is marked Gone.
template <typename Item> class OwningList {
public:
    void Clear()
    {
        for (const auto& item : items_)
            item->Gone = true;
        items_.clear();
    }
    int Count() const { return static_cast<int>(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    bool Remove(const Item* item)
    {
        for (auto it = items_.begin(); it != items_.end(); ++it) {
            if (it->get() == item) {
                (*it)->Gone = true;
                items_.erase(it);
                return true;
            }
        }
        return false;
    }
    // The items as they are now, kept alive for a walk whose steps may add or remove items.
    std::vector<std::shared_ptr<Item>> Snapshot() const { return {items_.begin(), items_.end()}; }

protected:
    Item& Append() { return *items_.emplace_back(std::make_shared<Item>()); }
    template <typename Pred> Item* FindIf(Pred pred) const
    {
        for (const auto& item : items_) {
            if (pred(*item))
                return item.get();
        }
        return nullptr;
    }
    // A gateway or central system has a thousand peers on a line and looks one up for every
    // message: the position where a key was last found is tried first, and checked, so the
    // lists stay plain lists that anybody may change. A short list (a buyer's) is simply walked,
    // without making a key.
    template <typename MakeKey, typename Pred>
    Item* FindRemembered(QHash<QByteArray, std::size_t>& remembered, MakeKey makeKey,
                         Pred pred) const
    {
        if (items_.size() <= kWalkedListSize)
            return FindIf(pred);
        const QByteArray key = makeKey();
        const auto known = remembered.constFind(key);
        if (known != remembered.cend() && *known < items_.size() && pred(*items_[*known]))
            return items_[*known].get();
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (pred(*items_[i])) {
                remembered.insert(key, i);
                return items_[i].get();
            }
        }
        return nullptr;
    }
    std::deque<std::shared_ptr<Item>> items_;
    mutable QHash<QByteArray, std::size_t> byNetworkId_;
    mutable QHash<QByteArray, std::size_t> byPlace_;
};

// A peer reached over a connection. Looked up by network id or by address and port, both
// without regard to case.
struct TQMXRemoteHostInfo : std::enable_shared_from_this<TQMXRemoteHostInfo> {
    QByteArray RemoteHostAddress;
    QByteArray RemoteHostNetworkID;
    int RemoteHostPort = 0;
    int GlobalSerialnumber = 0;
    int OldRemoteHostPort = 0;
    int JoinCount = 0;
    bool Joined = false;
    bool Lost = false;
    int MissedCheckAlives = 0;
    // Runs while check-alives from this peer are expected.
    std::unique_ptr<support::ITimer> Watchdog;
    // Dropped from its list; a walk that still holds it skips it.
    bool Gone = false;

    // Wraps from 99999 to 1.
    int GetNextGlobalSerialnumber();
};

class TQMXRemoteHostCollection : public OwningList<TQMXRemoteHostInfo> {
public:
    TQMXRemoteHostInfo& Add() { return Append(); }
    TQMXRemoteHostInfo* ByNetworkId(QByteArrayView networkId) const;
    TQMXRemoteHostInfo* ByAddressAndPort(QByteArrayView address, int port) const;
    bool RemoveNetworkId(QByteArrayView networkId);
};

// A local network id that uses a connection (or a client accepted by a TCP server), with the
// peers it has joined.
struct TQMXClientConnectionInfo {
    int ClientConnectionID = 0;
    QByteArray NetworkID;
    int LocationId = 0;
    QByteArray Networkaddress;
    int NetworkPort = 0;
    TQMXRemoteHostCollection JoinedRemoteHosts;
    // A client accepted by a TCP server speaks for one identity, the first its line joined with;
    // whether that join added the known application; whether a join under another name was
    // refused (said once per line).
    QByteArray JoinedAs;
    bool JoinAddedApplication = false;
    bool RefusedAnotherName = false;
    // Dropped from its list; a walk that still holds it skips it.
    bool Gone = false;
};

class TQMXClientConnectionCollection : public OwningList<TQMXClientConnectionInfo> {
public:
    // Takes the collection's next number: 1, 2, … 9998, then again from 1.
    TQMXClientConnectionInfo& Add();

    TQMXClientConnectionInfo* ByNetworkId(QByteArrayView networkId) const;
    TQMXClientConnectionInfo* ByNumber(int clientConnectionId) const;
    TQMXClientConnectionInfo* ByAddressAndPort(QByteArrayView address, int port) const;
    TQMXClientConnectionInfo* FirstWithAddress(QByteArrayView address) const;

private:
    int counter_ = 0;
};

} // namespace farbidder::messaging
