/*
 * Looks up routing-table entries by exact name. Application types sit in a deque, so a pointer
 * returned by ByName stays valid while Add appends. In every lookup the first match in table order
 * wins.
 */
#include "messaging/routingdata.h"

#include <algorithm>

namespace farbidder::messaging {

namespace {

template <typename Items> auto FindExact(Items& items, QByteArrayView name)
{
    const auto it = std::find_if(items.begin(), items.end(),
                                 [&](const auto& item) { return item.Name == name; });
    // The pointer is const or not to match the collection passed in, which serves both ByName
    // overloads.
    return it == items.end() ? nullptr : &*it;
}

} // namespace

TQMXMessageRoutingInfo* TQMXapptypeInfo::RoutingOf(QByteArrayView group)
{
    const auto it = std::find_if(MessageRouting.begin(), MessageRouting.end(),
                                 [&](const auto& r) { return r.MessageGroup == group; });
    return it == MessageRouting.end() ? nullptr : &*it;
}

const TQMXMessageRoutingInfo* TQMXapptypeInfo::RoutingOf(QByteArrayView group) const
{
    // The const overload reuses the non-const search and returns its result as const.
    return const_cast<TQMXapptypeInfo*>(this)->RoutingOf(group);
}

bool TQMXapptypeInfo::Activates(QByteArrayView connectionName) const
{
    return std::any_of(ActivateTheseConnections.begin(), ActivateTheseConnections.end(),
                       [&](const auto& a) { return a.connectionName == connectionName; });
}

TQMXapptypeInfo& TQMXAppTypeInfoCollection::Add()
{
    // emplace_back on the deque leaves existing items where they are.
    return items_.emplace_back();
}

TQMXapptypeInfo* TQMXAppTypeInfoCollection::ByName(QByteArrayView name)
{
    return FindExact(items_, name);
}

const TQMXapptypeInfo* TQMXAppTypeInfoCollection::ByName(QByteArrayView name) const
{
    return FindExact(items_, name);
}

} // namespace farbidder::messaging
