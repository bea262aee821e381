/*
 * Provides lookups over one local identity's known applications and over the collection of
 * identities. Lookups return pointers into deques, or null when nothing matches. Registration
 * completes an existing application entry or creates one through the manager, so a new entry gets
 * a serial table sized to the connections. Linking is passed on to the manager, which owns the
 * connections.
 */
#include "messaging/networkinfo.h"

#include "messaging/messagemanager.h"
#include "messaging/peers.h"

#include <algorithm>

namespace farbidder::messaging {

namespace {

// Returns a pointer to the first matching element, or nullptr when none matches.
template <typename Items, typename Pred> auto FindIf(Items& items, Pred pred)
{
    const auto it = std::find_if(items.begin(), items.end(), pred);
    return it == items.end() ? nullptr : &*it;
}

} // namespace

void TQMXApplicationDataInfo::ResetSerialBookkeeping()
{
    lastGlobalSerialnumbers.clear();
    // The serial table is zeroed rather than cleared, so it keeps its size and stays indexable by
    // connection id.
    std::fill(LastSerialNumbers.begin(), LastSerialNumbers.end(), 0);
}

TQMXApplicationDataInfo* TQMXNetworkInfo::ApplicationByNetworkId(QByteArrayView networkId)
{
    // A buyer knows a handful of applications: walked without making a key.
    if (Applications.size() <= kWalkedListSize)
        return FindIf(Applications, [&](const auto& a) { return a.NetworkID == networkId; });
    // A cached index is used only after checking its bounds and the id stored at it, because
    // Applications can be erased from or reordered without the cache knowing. If the cache says 3
    // but entry 3 was removed, the scan below finds the id at 2 and stores 2.
    const auto known = byNetworkId_.constFind(networkId.toByteArray());
    if (known != byNetworkId_.cend() && *known < Applications.size() &&
        Applications[*known].NetworkID == networkId)
        return &Applications[*known];
    for (std::size_t i = 0; i < Applications.size(); ++i) {
        if (Applications[i].NetworkID == networkId) {
            byNetworkId_.insert(networkId.toByteArray(), i);
            return &Applications[i];
        }
    }
    return nullptr;
}

void TQMXNetworkInfo::RemoveApplication(QByteArrayView networkId)
{
    // Every entry with that id is removed. The cache is not touched here; its stale indexes are
    // caught by the check in ApplicationByNetworkId.
    std::erase_if(Applications, [&](const auto& a) { return a.NetworkID == networkId; });
}

TQMXApplicationDataInfo* TQMXNetworkInfo::ApplicationByAddress(QByteArrayView address)
{
    // When several entries share an address, the first one that has a network id wins.
    return FindIf(Applications,
                  [&](const auto& a) { return !a.NetworkID.isEmpty() && a.IpAddress == address; });
}

TQMXAppTypeNetworkInfo* TQMXNetworkInfo::LocationsOf(QByteArrayView applicationType)
{
    return FindIf(OtherApplicationLocations,
                  [&](const auto& l) { return l.ApplicationType == applicationType; });
}

bool TQMXNetworkInfo::Knows(QByteArrayView networkId, QByteArrayView applicationType) const
{
    // One entry per network id: registering and learning both reuse an existing one.
    const TQMXApplicationDataInfo* app =
        const_cast<TQMXNetworkInfo*>(this)->ApplicationByNetworkId(networkId);
    // This is false both when the id is unknown and when it is known under another application
    // type.
    return app && app->ApplicationType == applicationType;
}

TQMXNetworkInfoCollection::TQMXNetworkInfoCollection(TQMXMessageManager& manager)
    : manager_(manager)
{
}

TQMXNetworkInfo& TQMXNetworkInfoCollection::Add()
{
    // emplace_back on a deque keeps references to the earlier identities valid.
    return items_.emplace_back();
}

TQMXNetworkInfo* TQMXNetworkInfoCollection::ByNetworkid(QByteArrayView networkId)
{
    return FindIf(items_, [&](const auto& n) { return n.Networkid == networkId; });
}

const TQMXNetworkInfo* TQMXNetworkInfoCollection::ByNetworkid(QByteArrayView networkId) const
{
    return const_cast<TQMXNetworkInfoCollection*>(this)->ByNetworkid(networkId);
}

int TQMXNetworkInfoCollection::IndexOf(QByteArrayView networkId) const
{
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [&](const auto& n) { return n.Networkid == networkId; });
    // Returns -1 when absent; callers test for less than 0 to mean "not one of our identities".
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TQMXNetworkInfoCollection::RegisterApplication(
    const QByteArray& OwnNetworkId, const QByteArray& ApplicationType, const QByteArray& NetworkID,
    const QByteArray& IpAddress, const QByteArray& MultiCastAddress, int ID, int LocationId)
{
    // A registration for an identity that is not in the collection is dropped silently.
    TQMXNetworkInfo* own = ByNetworkid(OwnNetworkId);
    if (!own)
        return;
    TQMXApplicationDataInfo* app = own->ApplicationByNetworkId(NetworkID);
    if (!app) {
        // An entry learnt from an address alone is completed rather than doubled.
        app = FindIf(own->Applications, [&](const auto& a) { return a.IpAddress == IpAddress; });
        if (app && !app->NetworkID.isEmpty())
            app = nullptr;
    }
    if (!app)
        app = &manager_.AddKnownApplication(*own);
    app->ID = ID;
    app->NetworkID = NetworkID;
    // An empty type keeps the type already known, as when a join registers a sender.
    if (!ApplicationType.isEmpty())
        app->ApplicationType = ApplicationType;
    // The remaining fields are overwritten whatever their value. A registration from a join, which
    // passes 0 ids and an empty multicast address, resets those fields.
    app->LocationId = LocationId;
    app->IpAddress = IpAddress;
    app->MultiCastAddress = MultiCastAddress;
}

void TQMXNetworkInfoCollection::LinkApplication(bool Unlink, const QByteArray& OwnNetworkId,
                                                const QByteArray& OtherApplicationType,
                                                const QByteArray& OtherNetworkId)
{
    // The connections live in the manager, so the work is done there.
    manager_.LinkKnownApplication(Unlink, OwnNetworkId, OtherApplicationType, OtherNetworkId);
}

} // namespace farbidder::messaging
