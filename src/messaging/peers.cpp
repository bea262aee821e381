/*
 * Looks up, numbers and removes entries in the peer and client-connection lists. Lookups by
 * network id or by address and port go through FindRemembered: on a list longer than
 * kWalkedListSize it first tries the position remembered under an upper-cased key, then confirms
 * the hit with the same predicate a plain walk uses. Lookups by number or by address alone always
 * walk the list. A peer's serial counter and a collection's connection counter both wrap around.
 */
#include "messaging/peers.h"

#include "messaging/uniquename.h"

namespace farbidder::messaging {

namespace {

// Upper-casing lets ids that differ only in case share one remembered position; the predicate
// still decides whether it matches.
QByteArray IdKey(QByteArrayView networkId)
{
    return networkId.toByteArray().toUpper();
}

// For example, address "host" and port 80 give "HOST:80". The port keeps two peers at one address
// under separate keys.
QByteArray PlaceKey(QByteArrayView address, int port)
{
    return address.toByteArray().toUpper() + ':' + QByteArray::number(port);
}

} // namespace

int TQMXRemoteHostInfo::GetNextGlobalSerialnumber()
{
    // Keeps serials within 1..99999: at 99999 the counter goes back to 0, so the increment returns
    // 1.
    if (GlobalSerialnumber == 99999)
        GlobalSerialnumber = 0;
    return ++GlobalSerialnumber;
}

TQMXRemoteHostInfo* TQMXRemoteHostCollection::ByNetworkId(QByteArrayView networkId) const
{
    return FindRemembered(
        byNetworkId_, [&] { return IdKey(networkId); },
        [&](const TQMXRemoteHostInfo& h) { return SameName(h.RemoteHostNetworkID, networkId); });
}

TQMXRemoteHostInfo* TQMXRemoteHostCollection::ByAddressAndPort(QByteArrayView address,
                                                               int port) const
{
    return FindRemembered(
        byPlace_, [&] { return PlaceKey(address, port); },
        [&](const TQMXRemoteHostInfo& h) {
            return h.RemoteHostPort == port && SameName(h.RemoteHostAddress, address);
        });
}

bool TQMXRemoteHostCollection::RemoveNetworkId(QByteArrayView networkId)
{
    // If the id is unknown, ByNetworkId gives null, which matches no owned item, so Remove returns
    // false.
    return Remove(ByNetworkId(networkId));
}

TQMXClientConnectionInfo& TQMXClientConnectionCollection::Add()
{
    // Numbers run 1, 2, ... 9998; the add after 9998 gets 1 again.
    counter_ = counter_ >= 9998 ? 1 : counter_ + 1;
    TQMXClientConnectionInfo& client = Append();
    client.ClientConnectionID = counter_;
    return client;
}

TQMXClientConnectionInfo*
TQMXClientConnectionCollection::ByNetworkId(QByteArrayView networkId) const
{
    return FindRemembered(
        byNetworkId_, [&] { return IdKey(networkId); },
        [&](const TQMXClientConnectionInfo& c) { return SameName(c.NetworkID, networkId); });
}

TQMXClientConnectionInfo* TQMXClientConnectionCollection::ByNumber(int clientConnectionId) const
{
    // Numbers are never used as a remembered key, so this walks the list whatever its size.
    return FindIf([&](const TQMXClientConnectionInfo& c) {
        return c.ClientConnectionID == clientConnectionId;
    });
}

TQMXClientConnectionInfo* TQMXClientConnectionCollection::ByAddressAndPort(QByteArrayView address,
                                                                           int port) const
{
    return FindRemembered(
        byPlace_, [&] { return PlaceKey(address, port); },
        [&](const TQMXClientConnectionInfo& c) {
            return c.NetworkPort == port && SameName(c.Networkaddress, address);
        });
}

TQMXClientConnectionInfo*
TQMXClientConnectionCollection::FirstWithAddress(QByteArrayView address) const
{
    // Several clients may share an address on different ports; this returns the first in list
    // order.
    return FindIf(
        [&](const TQMXClientConnectionInfo& c) { return SameName(c.Networkaddress, address); });
}

} // namespace farbidder::messaging
