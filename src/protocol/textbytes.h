#pragma once

#include <QByteArray>
#include <string_view>

namespace farbidder::protocol {

// The tables are string_views so they can be constexpr; the messaging layer holds QByteArrays.
inline QByteArray Bytes(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace farbidder::protocol
