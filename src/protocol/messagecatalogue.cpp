/*
 * Builds a protocol's message catalogue from a flat table of group, message and part rows, and
 * copies it into a message manager's group collection. The constructor depends on row order: each
 * message joins the latest group and each part joins the latest message. Descriptions and log
 * templates are looked up by catalogue number and part name. All texts are copied into
 * QByteArrays, so the table's string_views need only live through construction.
 */
#include "protocol/messagecatalogue.h"

#include "protocol/textbytes.h"

#include <algorithm>

namespace farbidder::protocol {

namespace {

// The note for a message, or for one of its parts; null when there is none.
const CatalogueNote* NoteOf(std::span<const CatalogueNote> notes, int message,
                            std::string_view part)
{
    // Linear search where the first match wins, so a second note for the same message and part is
    // never read. An empty part selects the note of the message itself.
    const auto it = std::find_if(notes.begin(), notes.end(), [&](const CatalogueNote& note) {
        return note.message == message && note.part == part;
    });
    return it == notes.end() ? nullptr : &*it;
}

} // namespace

MessageCatalogue::MessageCatalogue(std::span<const CatalogueRow> rows,
                                   std::span<const CatalogueNote> descriptions,
                                   std::span<const CatalogueNote> logTemplates)
{
    for (const CatalogueRow& row : rows) {
        switch (row.kind) {
        case CatalogueRow::Kind::Group:
            groups_.push_back(Bytes(row.name));
            break;
        case CatalogueRow::Kind::Message: {
            // The number is the count of messages already read across all groups. With two
            // messages in the first group, the first message of the second group is 2. Notes must
            // use this same numbering.
            const int number = static_cast<int>(messages_.size());
            const CatalogueNote* description = NoteOf(descriptions, number, {});
            const CatalogueNote* logTemplate = NoteOf(logTemplates, number, {});
            // groups_.back() requires a Group row before the first Message row. A message with no
            // log template gets "?", the default template.
            messages_.push_back({number,
                                 groups_.back(),
                                 Bytes(row.name),
                                 Bytes(row.trigger),
                                 description ? Bytes(description->text) : QByteArray(),
                                 logTemplate ? Bytes(logTemplate->text) : QByteArrayLiteral("?"),
                                 {}});
            break;
        }
        case CatalogueRow::Kind::Part: {
            // A Part row must come after some Message row, and it belongs to the latest one.
            CatalogueMessage& message = messages_.back();
            // Part descriptions are keyed by both the message's number and the part's name, so
            // equal part names in different messages can carry different texts.
            const CatalogueNote* description = NoteOf(descriptions, message.Number, row.name);
            message.Parts.push_back(
                {Bytes(row.name), row.type, description ? Bytes(description->text) : QByteArray()});
            break;
        }
        }
    }
}

// Recounted on every call by summing each message's parts.
int MessageCatalogue::PartCount() const
{
    int count = 0;
    for (const CatalogueMessage& message : messages_)
        count += static_cast<int>(message.Parts.size());
    return count;
}

// Returns the first message with an equal trigger, or null when none has it.
const CatalogueMessage* MessageCatalogue::ByTrigger(QByteArrayView trigger) const
{
    const auto it = std::find_if(messages_.begin(), messages_.end(),
                                 [&](const CatalogueMessage& m) { return m.Trigger == trigger; });
    return it == messages_.end() ? nullptr : &*it;
}

const CatalogueMessage* MessageCatalogue::ByName(QByteArrayView name) const
{
    const auto it = std::find_if(messages_.begin(), messages_.end(),
                                 [&](const CatalogueMessage& m) { return m.Name == name; });
    return it == messages_.end() ? nullptr : &*it;
}

// A function-local static, built once on first use. InstallCatalogue copies it into every message
// it installs.
const messaging::TQMXCertifiedMessagingSettings& MessageCatalogue::CertifiedMessaging()
{
    static const messaging::TQMXCertifiedMessagingSettings settings{
        .IsCertified = false,
        .TTL = 200,
        .QueueCapacity = 1000,
        .QueueCapacityType = messaging::TQMXQueueCapacityType::ctDeleteFirst,
        .QueueCapacityDelta = 100,
        .CertificationLevel = messaging::TQMXCertificationLevel::clnone,
        .AckOnUniCastSend = false,
        .AutoResendOnMultiCast = false,
        .AutoResendonUniCast = false,
        .Priority = 0,
        .ResendInterval = 10,
    };
    return settings;
}

void InstallCatalogue(messaging::TQMXMessageManager& manager, const MessageCatalogue& catalogue,
                      const messaging::TQMXUserlevelLogEvent& logRelay)
{
    // A fresh collection drops whatever groups the manager held, so installing twice does not
    // duplicate them.
    manager.SetMessageGroups(std::make_unique<messaging::TQMXMessageGroupCollection>());
    for (const QByteArray& group : catalogue.Groups())
        manager.AddMessageGroup(group);
    for (const CatalogueMessage& listing : catalogue.Messages()) {
        // The lookup finds the group because every message's group came from a Group row, and
        // those rows were all added just above.
        messaging::TQMXMessagesCollectionItem& message =
            manager.MessageGroupByName(listing.Group)->Messages.Add(listing.Name);
        message.Description = listing.Description;
        message.Trigger = listing.Trigger;
        message.CertifiedMessagingSettings = MessageCatalogue::CertifiedMessaging();
        message.OnUserLevelLog = logRelay;
        for (const CataloguePart& listedPart : listing.Parts) {
            messaging::TQMXMessagePartsCollectionitem& part =
                message.messageparts.Add(listedPart.Name);
            part.Description = listedPart.Description;
            part.FieldType = listedPart.FieldType;
            // Any part whose name contains "password", in any letter case, is marked secret.
            part.IsSecret = listedPart.IsSecret();
        }
        // After the parts: the default template is made of their names.
        message.SetUserLevelLogMessage(listing.UserLevelLogMessage);
    }
}

} // namespace farbidder::protocol
