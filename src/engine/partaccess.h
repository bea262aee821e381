#pragma once

#include "messaging/messageparts.h"

// Reading and writing a message definition's parts by name; an unknown name throws
// EQMXProtocolException (the engine's own definitions always have them).
namespace farbidder::engine::parts {

using Parts = messaging::TQMXMessagePartsCollection;

inline QByteArray Text(const Parts& parts, const char* name)
{
    return parts.PartByName(name).AsString();
}
inline int Number(const Parts& parts, const char* name)
{
    return parts.PartByName(name).AsInteger();
}
inline bool Flag(const Parts& parts, const char* name)
{
    return parts.PartByName(name).AsBoolean();
}

inline void PutText(Parts& parts, const char* name, QByteArrayView text)
{
    parts.PartByName(name).SetAsString(text);
}
inline void PutNumber(Parts& parts, const char* name, int number)
{
    parts.PartByName(name).SetAsInteger(number);
}
inline void PutFlag(Parts& parts, const char* name, bool flag)
{
    parts.PartByName(name).SetAsBoolean(flag);
}

} // namespace farbidder::engine::parts

namespace farbidder::engine {

// For the messages whose handling must not disturb the receive dispatch: a failure while
// reading the parts or inside the owner's handler loses that one message's effect.
template <typename Action> void DiscardingFailures(Action&& action)
{
    try {
        action();
    } catch (const std::exception&) {
    }
}

} // namespace farbidder::engine
