#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QHash>
#include <chrono>
#include <deque>
#include <vector>

namespace farbidder::messaging {

class TQMXMessageManager;

// A message recently received from an application, remembered to recognise its resent copies.
struct TQmxglobalserialnumberEntry {
    int SerialNumber = 0;
    int MessageSerial = 0;
    std::chrono::steady_clock::time_point Expiry;
};
using TQmxglobalserialnumberlist = std::deque<TQmxglobalserialnumberEntry>;

// An application that a local identity knows: where it is and what it last sent us.
struct TQMXApplicationDataInfo {
    int ID = 0;
    int LocationId = 0;
    QByteArray IpAddress;
    QByteArray NetworkID;
    QByteArray ApplicationType;
    QByteArray MultiCastAddress;
    QByteArray Name;
    TQmxglobalserialnumberlist lastGlobalSerialnumbers;
    // The last serial number received on each connection, indexed by connection id; sized with
    // the number of connections when the entry was made. 0 = nothing yet.
    std::vector<int> LastSerialNumbers;

    void ResetSerialBookkeeping();
};

struct TQMXAppTypeNetworkInfo {
    QByteArray ApplicationType;
    QByteArrayList Networkid; // the linked applications of that type
    int LocationId = 0;
};

// One network identity under which this application takes part, and what it knows of others.
struct TQMXNetworkInfo {
    QByteArray Networkid;
    QByteArray Applicationtype;
    std::deque<TQMXAppTypeNetworkInfo> OtherApplicationLocations;
    std::deque<TQMXApplicationDataInfo> Applications;

    TQMXApplicationDataInfo* ApplicationByNetworkId(QByteArrayView networkId);
    void RemoveApplication(QByteArrayView networkId);
    // Only applications with a network id are recognised by their address.
    TQMXApplicationDataInfo* ApplicationByAddress(QByteArrayView address);
    TQMXAppTypeNetworkInfo* LocationsOf(QByteArrayView applicationType);
    bool Knows(QByteArrayView networkId, QByteArrayView applicationType) const;

private:
    // Where an id was last found: tried first, and checked, since the list is open to all.
    mutable QHash<QByteArray, std::size_t> byNetworkId_;
};

class TQMXNetworkInfoCollection {
public:
    explicit TQMXNetworkInfoCollection(TQMXMessageManager& manager);
    virtual ~TQMXNetworkInfoCollection() = default;
    TQMXNetworkInfoCollection(const TQMXNetworkInfoCollection&) = delete;
    TQMXNetworkInfoCollection& operator=(const TQMXNetworkInfoCollection&) = delete;

    TQMXNetworkInfo& Add();
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    TQMXNetworkInfo& operator[](int index) { return items_[static_cast<size_t>(index)]; }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    TQMXNetworkInfo* ByNetworkid(QByteArrayView networkId);
    const TQMXNetworkInfo* ByNetworkid(QByteArrayView networkId) const;
    int IndexOf(QByteArrayView networkId) const;

    // Links (or unlinks) a known application to a local identity on the connections that the
    // identity's type activates towards the other's type, opening and joining them.
    virtual void LinkApplication(bool Unlink, const QByteArray& OwnNetworkId,
                                 const QByteArray& OtherApplicationType,
                                 const QByteArray& OtherNetworkId);
    virtual void RegisterApplication(const QByteArray& OwnNetworkId,
                                     const QByteArray& ApplicationType, const QByteArray& NetworkID,
                                     const QByteArray& IpAddress,
                                     const QByteArray& MultiCastAddress, int ID, int LocationId);

private:
    TQMXMessageManager& manager_;
    std::deque<TQMXNetworkInfo> items_;
};

} // namespace farbidder::messaging
