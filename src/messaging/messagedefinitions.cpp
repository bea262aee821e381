/*
 * Keeps a manager's message definitions in named groups, where each group owns a list of messages
 * and each message owns its trigger, parts and settings. Names must be unique within their owning
 * list: SetName checks this, and Add makes up a name when it is given an empty one. An incoming
 * trigger is matched to a group by GroupOfTrigger and to a message by FindByTrigger, both by exact
 * text. Each message also counts its own serial numbers.
 */
#include "messaging/messagedefinitions.h"

#include "messaging/uniquename.h"

namespace farbidder::messaging {

TQMXMessagesCollectionItem::TQMXMessagesCollectionItem(TQMXMessagesCollection& owner,
                                                       QByteArray name)
    : owner_(owner), name_(std::move(name))
{
}

// Refuses a name that another item of the same collection holds. The item's own current name does
// not count against it, so setting an unchanged name succeeds.
bool TQMXMessagesCollectionItem::SetName(const QByteArray& name)
{
    if (NameTakenByOther(owner_.items_, name, this))
        return false;
    name_ = name;
    return true;
}

// Returns 0 (no serial) when the message is neither certified nor acknowledged on unicast send.
// Otherwise the serial counts per message definition, and the value after 999999 is 1. So 0 never
// comes out of the counter and keeps meaning "none".
int TQMXMessagesCollectionItem::NextMessageSerial()
{
    const TQMXCertifiedMessagingSettings& s = CertifiedMessagingSettings;
    if (s.CertificationLevel == TQMXCertificationLevel::clnone && !s.AckOnUniCastSend)
        return 0;
    if (++messageSerial_ > 999999)
        messageSerial_ = 1;
    return messageSerial_;
}

void TQMXMessagesCollectionItem::SetUserLevelLogMessage(const QByteArray& value)
{
    if (value != "?") {
        userLevelLogMessage_ = value;
        return;
    }
    // With the "?" template, a message "Bid" with parts "Price" and "Qty" gets "Bid Price :
    // #Price# Qty : #Qty# ", including the trailing blank.
    QByteArray text = name_ + ' ';
    for (const auto& part : messageparts)
        text += part->name() + " : #" + part->name() + "# ";
    userLevelLogMessage_ = text;
}

void TQMXMessagesCollectionItem::SetSourceCreatorName(QByteArray TQMXSourceCreatorSettings::*field,
                                                      const QByteArray& value)
{
    if (value != "?") {
        SourceCreatorSettings.*field = value;
        return;
    }
    using S = TQMXSourceCreatorSettings;
    // Any field other than the five named ones falls to "DoAfterProcess". For example, Eventname
    // set to "?" on message "Bid" becomes "OnBid".
    const char* prefix = field == &S::sendprocedurename            ? "Send"
                         : field == &S::Eventname                  ? "On"
                         : field == &S::BeforeSendProcedureName    ? "DoBeforeSend"
                         : field == &S::AfterSendProcedureName     ? "DoAfterSend"
                         : field == &S::BeforeProcessProcedureName ? "DoBeforeProcess"
                                                                   : "DoAfterProcess";
    SourceCreatorSettings.*field = prefix + name_;
}

// An empty name is replaced by one that FirstFreeName builds from "Messages" and the current
// count, tested against the names already held. A name that is given is taken without the check
// that SetName makes. Items are held through unique_ptr, so the returned reference stays valid as
// more items are added.
TQMXMessagesCollectionItem& TQMXMessagesCollection::Add(QByteArray name)
{
    if (name.isEmpty())
        name = FirstFreeName("Messages", Count(), [this](const QByteArray& n) {
            return FindByName(items_, n) != nullptr;
        });
    items_.push_back(std::make_unique<TQMXMessagesCollectionItem>(*this, std::move(name)));
    return *items_.back();
}

TQMXMessagesCollectionItem* TQMXMessagesCollection::FindByTrigger(QByteArrayView trigger) const
{
    for (const auto& message : items_) {
        if (message->Trigger == trigger)
            return message.get();
    }
    return nullptr;
}

TQMXMessageGroupInfo::TQMXMessageGroupInfo(TQMXMessageGroupCollection& owner, QByteArray name,
                                           char delimiter)
    : owner_(owner), name_(std::move(name))
{
    // The delimiter is copied once here, so later changes to the caller's delimiter do not reach
    // this group's messages.
    Messages.MessageDelimiter = delimiter;
}

bool TQMXMessageGroupInfo::SetName(const QByteArray& name)
{
    if (NameTakenByOther(owner_.items_, name, this))
        return false;
    name_ = name;
    return true;
}

TQMXMessageGroupInfo& TQMXMessageGroupCollection::Add(QByteArray name, char delimiter)
{
    if (name.isEmpty())
        name = FirstFreeName("MessageGroup", Count(),
                             [this](const QByteArray& n) { return ByName(n) != nullptr; });
    items_.push_back(std::make_unique<TQMXMessageGroupInfo>(*this, std::move(name), delimiter));
    return *items_.back();
}

TQMXMessageGroupInfo* TQMXMessageGroupCollection::ByName(QByteArrayView name) const
{
    return FindByName(items_, name);
}

TQMXMessageGroupInfo* TQMXMessageGroupCollection::GroupOfTrigger(QByteArrayView trigger) const
{
    // Walks the groups from the last to the first and returns nullptr when no group's messages
    // hold the trigger.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if ((*it)->Messages.FindByTrigger(trigger))
            return it->get();
    }
    return nullptr;
}

} // namespace farbidder::messaging
