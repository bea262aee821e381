#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace farbidder::messaging {

// The default name of a new collection item: prefix plus the lowest number, counting from the
// current size of the collection, that no item has yet.
template <typename IsTaken> QByteArray FirstFreeName(const char* prefix, int count, IsTaken isTaken)
{
    for (int n = count;; ++n) {
        QByteArray candidate = QByteArray(prefix) + QByteArray::number(n);
        if (!isTaken(candidate))
            return candidate;
    }
}

inline bool SameName(QByteArrayView a, QByteArrayView b)
{
    // Names differ in length far more often than in case: that test is the cheap one.
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first item of a list of owning pointers whose name matches (case-insensitive), or null.
template <typename Items>
auto FindByName(const Items& items, QByteArrayView name) -> decltype(items.front().get())
{
    for (const auto& item : items) {
        if (SameName(item->name(), name))
            return item.get();
    }
    return nullptr;
}

// Whether a checked rename of `self` to `name` would duplicate another item's name.
template <typename Items, typename Item>
bool NameTakenByOther(const Items& items, QByteArrayView name, const Item* self)
{
    for (const auto& item : items) {
        if (item.get() != self && SameName(item->name(), name))
            return true;
    }
    return false;
}

} // namespace farbidder::messaging
