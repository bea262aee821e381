#pragma once

#include "support/timer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <deque>
#include <memory>
#include <vector>

namespace farbidder::messaging {

// A peer reached over a connection. Looked up by network id or by address and port, both
// without regard to case.
struct TQMXRemoteHostInfo {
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

    // Wraps from 99999 to 1.
    int GetNextGlobalSerialnumber();
};

class TQMXRemoteHostCollection {
public:
    TQMXRemoteHostInfo& Add();
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // The hosts as they are now, for a walk whose steps may add or remove hosts.
    std::vector<TQMXRemoteHostInfo*> Snapshot() const;
    TQMXRemoteHostInfo* ByNetworkId(QByteArrayView networkId) const;
    TQMXRemoteHostInfo* ByAddressAndPort(QByteArrayView address, int port) const;
    bool Remove(const TQMXRemoteHostInfo* host);
    bool RemoveNetworkId(QByteArrayView networkId);

private:
    // Owned separately so a host's address survives removals of others during a walk.
    std::deque<std::unique_ptr<TQMXRemoteHostInfo>> items_;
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
};

class TQMXClientConnectionCollection {
public:
    // Takes the collection's next number: 1, 2, … 9998, then again from 1.
    TQMXClientConnectionInfo& Add();
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    TQMXClientConnectionInfo* ByNetworkId(QByteArrayView networkId) const;
    TQMXClientConnectionInfo* ByNumber(int clientConnectionId) const;
    TQMXClientConnectionInfo* ByAddressAndPort(QByteArrayView address, int port) const;
    TQMXClientConnectionInfo* FirstWithAddress(QByteArrayView address) const;
    bool Remove(const TQMXClientConnectionInfo* client);

private:
    std::deque<std::unique_ptr<TQMXClientConnectionInfo>> items_;
    int counter_ = 0;
};

} // namespace farbidder::messaging
