#include "messaging/peers.h"

#include "messaging/uniquename.h"

#include <algorithm>

namespace farbidder::messaging {

namespace {

template <typename Items, typename Pred> auto FindIf(const Items& items, Pred pred)
{
    const auto it =
        std::find_if(items.begin(), items.end(), [&](const auto& item) { return pred(*item); });
    return it == items.end() ? nullptr : it->get();
}

template <typename Items, typename Item> bool RemoveItem(Items& items, const Item* item)
{
    const auto it = std::find_if(items.begin(), items.end(),
                                 [&](const auto& owned) { return owned.get() == item; });
    if (it == items.end())
        return false;
    items.erase(it);
    return true;
}

} // namespace

int TQMXRemoteHostInfo::GetNextGlobalSerialnumber()
{
    if (GlobalSerialnumber == 99999)
        GlobalSerialnumber = 0;
    return ++GlobalSerialnumber;
}

TQMXRemoteHostInfo& TQMXRemoteHostCollection::Add()
{
    return *items_.emplace_back(std::make_unique<TQMXRemoteHostInfo>());
}

std::vector<TQMXRemoteHostInfo*> TQMXRemoteHostCollection::Snapshot() const
{
    std::vector<TQMXRemoteHostInfo*> hosts;
    hosts.reserve(items_.size());
    for (const auto& h : items_)
        hosts.push_back(h.get());
    return hosts;
}

TQMXRemoteHostInfo* TQMXRemoteHostCollection::ByNetworkId(QByteArrayView networkId) const
{
    return FindIf(items_, [&](const TQMXRemoteHostInfo& h) {
        return SameName(h.RemoteHostNetworkID, networkId);
    });
}

TQMXRemoteHostInfo* TQMXRemoteHostCollection::ByAddressAndPort(QByteArrayView address,
                                                               int port) const
{
    return FindIf(items_, [&](const TQMXRemoteHostInfo& h) {
        return h.RemoteHostPort == port && SameName(h.RemoteHostAddress, address);
    });
}

bool TQMXRemoteHostCollection::Remove(const TQMXRemoteHostInfo* host)
{
    return RemoveItem(items_, host);
}

bool TQMXRemoteHostCollection::RemoveNetworkId(QByteArrayView networkId)
{
    return Remove(ByNetworkId(networkId));
}

TQMXClientConnectionInfo& TQMXClientConnectionCollection::Add()
{
    counter_ = counter_ >= 9998 ? 1 : counter_ + 1;
    auto& client = *items_.emplace_back(std::make_unique<TQMXClientConnectionInfo>());
    client.ClientConnectionID = counter_;
    return client;
}

TQMXClientConnectionInfo*
TQMXClientConnectionCollection::ByNetworkId(QByteArrayView networkId) const
{
    return FindIf(items_, [&](const TQMXClientConnectionInfo& c) {
        return SameName(c.NetworkID, networkId);
    });
}

TQMXClientConnectionInfo* TQMXClientConnectionCollection::ByNumber(int clientConnectionId) const
{
    return FindIf(items_, [&](const TQMXClientConnectionInfo& c) {
        return c.ClientConnectionID == clientConnectionId;
    });
}

TQMXClientConnectionInfo* TQMXClientConnectionCollection::ByAddressAndPort(QByteArrayView address,
                                                                           int port) const
{
    return FindIf(items_, [&](const TQMXClientConnectionInfo& c) {
        return c.NetworkPort == port && SameName(c.Networkaddress, address);
    });
}

TQMXClientConnectionInfo*
TQMXClientConnectionCollection::FirstWithAddress(QByteArrayView address) const
{
    return FindIf(items_, [&](const TQMXClientConnectionInfo& c) {
        return SameName(c.Networkaddress, address);
    });
}

bool TQMXClientConnectionCollection::Remove(const TQMXClientConnectionInfo* client)
{
    return RemoveItem(items_, client);
}

} // namespace farbidder::messaging
