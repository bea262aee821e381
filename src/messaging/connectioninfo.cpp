/*
 * Keeps the manager's connections, each owned by the collection through a unique_ptr and holding a
 * reference back to it for name checks and error reports. Lookups scan the list and return the
 * first match or null. Delete moves a connection into a shared graveyard that a zero-delay timer
 * empties once the event loop runs, so a pointer held by the current handler stays valid until it
 * returns.
 */
#include "messaging/connectioninfo.h"

#include "messaging/errortext.h"
#include "messaging/transports.h"
#include "messaging/uniquename.h"

#include <QTimer>
#include <algorithm>

namespace farbidder::messaging {

TQMXConnectionInfo::TQMXConnectionInfo(TQMXConnectionCollection& owner) : owner_(owner) {}

TQMXConnectionInfo::~TQMXConnectionInfo() = default;

int TQMXConnectionInfo::NextMulticastSerial()
{
    // Pre-increment from 0 makes the first value 1; after 98 the step that reaches 99999 resets
    // it, so 99999 is never returned.
    ++multicastSerial_;
    if (multicastSerial_ == 99999)
        multicastSerial_ = 1;
    return multicastSerial_;
}

void TQMXConnectionInfo::ClearPeers()
{
    RemoteHosts.Clear();
    ClientConnections.Clear();
    AcceptedClients.Clear();
}

bool TQMXConnectionInfo::SetName(const QByteArray& name)
{
    // Passing this keeps the connection's own current name from counting as a clash; on a clash
    // name_ stays as it was.
    if (NameTakenByOther(owner_.items_, name, this)) {
        // The reporter may be empty, and then the refusal is silent.
        if (owner_.reportError_)
            owner_.reportError_(ErrorText("Error: Duplicate Connection Name",
                                          "QMXMessageManager!  //  Procedure : "
                                          "TQMXConnectionInfo.SetDisplayName"));
        return false;
    }
    name_ = name;
    return true;
}

TQMXConnectionCollection::TQMXConnectionCollection(ErrorReporter reportError)
    : reportError_(std::move(reportError))
{
}

TQMXConnectionInfo& TQMXConnectionCollection::Add()
{
    // The object lives on the heap, so the returned reference survives vector growth until the
    // connection is deleted.
    items_.push_back(std::make_unique<TQMXConnectionInfo>(*this));
    return *items_.back();
}

TQMXConnectionInfo* TQMXConnectionCollection::getConnectionInfo(int index) const
{
    // Negative or too large indexes give null instead of failing.
    return index >= 0 && index < Count() ? items_[index].get() : nullptr;
}

TQMXConnectionInfo* TQMXConnectionCollection::ConnectionById(int id) const
{
    for (const auto& c : items_) {
        if (c->ConnectionID == id)
            return c.get();
    }
    return nullptr;
}

TQMXConnectionInfo* TQMXConnectionCollection::ConnectionByName(QByteArrayView name) const
{
    return FindByName(items_, name);
}

TQMXConnectionInfo* TQMXConnectionCollection::ConnectionByPortandType(int port,
                                                                      TQMXConnectiontype type) const
{
    for (const auto& c : items_) {
        if (c->NetworkPort == port && c->ConnectionType == type)
            return c.get();
    }
    return nullptr;
}

void TQMXConnectionCollection::Delete(TQMXConnectionInfo* connection)
{
    // A null or unknown pointer matches nothing and the call does nothing.
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [&](const auto& c) { return c.get() == connection; });
    if (it == items_.end())
        return;
    // Moved out before erase, so erasing only drops the emptied slot and the object lives on in
    // the graveyard.
    deleted_->push_back(std::move(*it));
    items_.erase(it);
    // Only the first deletion since the last clearing schedules a timer; later ones in the same
    // pass join the pending clearing.
    if (deleted_->size() == 1) {
        // The weak pointer lets the callback do nothing if the collection is destroyed before the
        // event loop runs.
        QTimer::singleShot(0, [graveyard = std::weak_ptr<Graveyard>(deleted_)] {
            if (const auto g = graveyard.lock())
                g->clear();
        });
    }
}

void TQMXConnectionCollection::Clear()
{
    // Each connection goes through Delete, so destruction is deferred here as well.
    while (!items_.empty())
        Delete(items_.back().get());
}

} // namespace farbidder::messaging
