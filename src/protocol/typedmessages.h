#pragma once

// The pieces a protocol component is generated from: one catalogue table (a .def file) expanded
// with these macros gives, per message N, the event type TOnNEvent, the event OnN, the receive
// handler ReceiveN and the typed send operation SendN, with the parts as typed parameters in wire
// order. Usage: define CATALOGUE_MESSAGE (and CATALOGUE_MESSAGE_FROM_SENDER where the table has
// it) as one of the FARBIDDER_* macros below and include the table.

#include "protocol/foreachpart.h"

#include <QByteArray>
#include <functional>

namespace farbidder::protocol {

// Parameter types of the typed operations and events, by part type.
using PartArg_String = const QByteArray&;
using PartArg_Integer = int;
using PartArg_Boolean = bool;
using PartArg_Float = double;

} // namespace farbidder::protocol

#define FARBIDDER_PART_PARAMETER(Name, Type) , ::farbidder::protocol::PartArg_##Type Name
#define FARBIDDER_PART_ARGUMENT(Name, Type) , Name
#define FARBIDDER_PART_PARAMETERS(...)                                                             \
    FARBIDDER_FOR_EACH_PART(FARBIDDER_PART_PARAMETER, __VA_ARGS__)
#define FARBIDDER_PART_ARGUMENTS(...) FARBIDDER_FOR_EACH_PART(FARBIDDER_PART_ARGUMENT, __VA_ARGS__)

// At namespace scope: the event types.
#define FARBIDDER_EVENT_TYPE(Name, Trigger, ...)                                                   \
    using TOn##Name##Event = std::function<void(                                                   \
        const QByteArray& Sendernetworkid,                                                         \
        const QByteArray& Clientnetworkid FARBIDDER_PART_PARAMETERS(__VA_ARGS__))>;

// In the class: events, receive handlers, send operations.
#define FARBIDDER_EVENT_MEMBER(Name, Trigger, ...) TOn##Name##Event On##Name;
#define FARBIDDER_RECEIVE_DECLARATION(Name, Trigger, ...)                                          \
    virtual void Receive##Name(                                                                    \
        int Aconnectionid, const QByteArray& SenderNetworkId, const QByteArray& ClientNetworkid,   \
        ::farbidder::messaging::TQMXMessagePartsCollection& MsgStruc,                              \
        const QByteArray& TriggerName, const QByteArray& sourceAddress, int SourcePort);
#define FARBIDDER_SEND_DECLARATION(Name, Trigger, ...)                                             \
    virtual void Send##Name(                                                                       \
        const QByteArray& Clientnetworkid FARBIDDER_PART_PARAMETERS(__VA_ARGS__));
#define FARBIDDER_SEND_FROM_SENDER_DECLARATION(Name, Trigger, ...)                                 \
    virtual void Send##Name(                                                                       \
        const QByteArray& Sendernetworkid,                                                         \
        const QByteArray& Clientnetworkid FARBIDDER_PART_PARAMETERS(__VA_ARGS__));

// In the component's source, with FARBIDDER_COMPONENT (the class) and FARBIDDER_MESSAGE_ENUM (the
// enumeration numbering its catalogue) defined.
#define FARBIDDER_RECEIVE_DEFINITION(Name, Trigger, ...)                                           \
    void FARBIDDER_COMPONENT::Receive##Name(                                                       \
        int Aconnectionid, const QByteArray& SenderNetworkId, const QByteArray& ClientNetworkid,   \
        ::farbidder::messaging::TQMXMessagePartsCollection& MsgStruc, const QByteArray&,           \
        const QByteArray&, int)                                                                    \
    {                                                                                              \
        DeliverTyped(static_cast<int>(FARBIDDER_MESSAGE_ENUM::Name), Aconnectionid,                \
                     SenderNetworkId, ClientNetworkid, MsgStruc, On##Name);                        \
    }
#define FARBIDDER_SEND_DEFINITION(Name, Trigger, ...)                                              \
    void FARBIDDER_COMPONENT::Send##Name(                                                          \
        const QByteArray& Clientnetworkid FARBIDDER_PART_PARAMETERS(__VA_ARGS__))                  \
    {                                                                                              \
        SendTyped(static_cast<int>(FARBIDDER_MESSAGE_ENUM::Name), MasterNetworkId,                 \
                  Clientnetworkid FARBIDDER_PART_ARGUMENTS(__VA_ARGS__));                          \
    }
#define FARBIDDER_SEND_FROM_SENDER_DEFINITION(Name, Trigger, ...)                                  \
    void FARBIDDER_COMPONENT::Send##Name(                                                          \
        const QByteArray& Sendernetworkid,                                                         \
        const QByteArray& Clientnetworkid FARBIDDER_PART_PARAMETERS(__VA_ARGS__))                  \
    {                                                                                              \
        SendTyped(static_cast<int>(FARBIDDER_MESSAGE_ENUM::Name), Sendernetworkid,                 \
                  Clientnetworkid FARBIDDER_PART_ARGUMENTS(__VA_ARGS__));                          \
    }
// The receive handlers in catalogue order, for binding them to the definitions.
#define FARBIDDER_RECEIVE_HANDLER(Name, Trigger, ...) &FARBIDDER_COMPONENT::Receive##Name,
