/*
 * Holds the clock engine's message group as a static table and copies it into a message manager.
 * Each MessageDefinition names a message, its trigger and its typed parts in order.
 * RegisterOmhoogDraaiGroup adds the group, then each message with its trigger and parts in table
 * order, and gives all fifteen messages the same trigger handler. Because one handler serves the
 * whole group, that handler has to tell the messages apart itself, for instance by trigger.
 */
#include "engine/enginegroup.h"

#include <initializer_list>

namespace farbidder::engine {

using messaging::TFieldType;

namespace {

// One part of a message: the name that handlers look the part up by, and the field type set on the
// registered part.
struct PartDefinition {
    const char* name;
    TFieldType type;
};

// One table row. Its trigger points at one of the trigger constants, and that text is copied when
// the message is registered.
struct MessageDefinition {
    const char* name;
    const char* trigger;
    std::initializer_list<PartDefinition> parts;
};

// One-letter aliases that keep the table rows below short.
constexpr TFieldType S = TFieldType::ftString;
constexpr TFieldType I = TFieldType::ftInteger;
constexpr TFieldType B = TFieldType::ftBoolean;

// The gateway uses the same definitions, so the layout here is the wire format; the repeated
// Auction of OmhoogDraaiDrukkendeKopers is part of it (senders leave the second one empty).
const std::initializer_list<MessageDefinition> kMessages = {
    {"OmhoogDraaiStatus",
     trigger::Status,
     {{"SenderID", S},
      {"MsgIdentification", S},
      {"Auction", S},
      {"LotNumber", S},
      {"Price", I},
      {"PriceDecimals", I},
      {"Currency", I},
      {"Mode", I},
      {"Direction", I},
      {"SalesType", S},
      {"MinPrice", I},
      {"StepSize", I},
      {"ClockSpeed", I},
      {"MinimumIndication", I},
      {"SalesTypeInterval", I},
      {"SnapProtection", I},
      {"SalesPriceInterval", I},
      {"BuyerNo", S},
      {"BuyerCluster", S},
      {"BuyerDisplayType", I},
      {"AfnameAantal", I}}},
    {"OmhoogDraaiBevestiging",
     trigger::Bevestiging,
     {{"SenderID", S},
      {"Auction", S},
      {"BuyerID", S},
      {"ButtonPress", I},
      {"Prijs", I},
      {"ReleaseTime", I},
      {"MsgIdentification", S},
      {"InitieleKoop", B},
      {"TotalBuyers", I}}},
    {"OmhoogDraaiBevestigingZaal",
     trigger::BevestigingZaal,
     {{"SenderID", S},
      {"Auction", S},
      {"Prijs", I},
      {"TotalBuyers", I},
      {"ReleaseTime", I},
      {"MsgIdentification", S},
      {"ActieveKoper", S}}},
    {"OmhoogDraaiWinnaar",
     trigger::Winnaar,
     {{"SenderID", S},
      {"Auction", S},
      {"LotNumber", S},
      {"Clusterid", S},
      {"Buyer", S},
      {"Prijs", I},
      {"AfnameAantal", I}}},
    {"OmhoogDraaiLot",
     trigger::Lot,
     {{"SenderID", S}, {"Auction", S}, {"LotNumber", S}, {"LotData", S}}},
    {"OmhoogDraaiTransactie",
     trigger::Transactie,
     {{"SenderID", S}, {"Auction", S}, {"LotNumber", S}, {"TransData", S}}},
    {"OmhoogDraaiClockStatus",
     trigger::ClockStatus,
     {{"SenderID", S}, {"Auction", S}, {"Status", B}}},
    {"OmhoogDraaiNextLots",
     trigger::NextLots,
     {{"SenderID", S}, {"Auction", S}, {"NextLotData", S}}},
    {"OmhoogDraaiBlockStatus",
     trigger::BlockStatus,
     {{"SenderID", S}, {"Auction", S}, {"BlockMode", I}, {"KoperID", S}}},
    {"OmhoogDraaiRealTimeLogging",
     trigger::RealTimeLogging,
     {{"SenderID", S},
      {"Auction", S},
      {"ClusterID", S},
      {"MsgID", S},
      {"DrukStatus", I},
      {"ReleaseTime", I},
      {"InitieleKoop", B},
      {"KoperID", S}}},
    {"OmhoogDraaiRealTimeStatus",
     trigger::RealTimeStatus,
     {{"SenderID", S}, {"IP", S}, {"ClusterID", S}, {"Status", B}}},
    {"OmhoogDraaiFourchettes",
     trigger::Fourchettes,
     {{"SenderID", S}, {"Auction", S}, {"Fourchettes", S}}},
    {"OmhoogDraaiDrukkendeKopers",
     trigger::DrukkendeKopers,
     {{"SenderID", S},
      {"Auction", S},
      {"AantalThuiskopers", I},
      {"AantalZaalkopers", I},
      {"Auction", S},
      {"KoperLijst", S}}},
    {"OmhoogDraaiGeneralMessage",
     trigger::GeneralMessage,
     {{"SenderID", S}, {"Auction", S}, {"Text", S}, {"MsgType", I}, {"MsgId", I}}},
    {"OmhoogDraaiBuyerCount",
     trigger::BuyerCount,
     {{"SenderID", S}, {"Auction", S}, {"BuyerCount", I}}},
};

} // namespace

// Returns the group object held by the manager, the same one the messages were added to.
messaging::TQMXMessageGroupInfo&
RegisterOmhoogDraaiGroup(messaging::TQMXMessageManager& manager,
                         const messaging::TQMXTriggerEvent& handler)
{
    messaging::TQMXMessageGroupInfo& group =
        manager.AddMessageGroup(QByteArray(OmhoogDraaiGroupName));
    for (const MessageDefinition& definition : kMessages) {
        // Messages, and the parts inside each message, are added in table order. The field type is
        // set on the part reference that Add returns.
        messaging::TQMXMessagesCollectionItem& message =
            group.Messages.Add(QByteArray(definition.name));
        // The trigger text is copied into a QByteArray, so the message does not keep the row's
        // pointer.
        message.Trigger = QByteArray(definition.trigger);
        for (const PartDefinition& part : definition.parts)
            message.messageparts.Add(QByteArray(part.name)).FieldType = part.type;
        message.Ontrigger = handler;
    }
    return group;
}

} // namespace farbidder::engine
