/*
 * Builds a protocol catalogue's description from a flat row table and loads it into a message
 * manager. The constructor reads the rows in order: a group row opens a group, a message row joins
 * the last group opened and is numbered by its position, and a part row joins the last message.
 * Descriptions and log templates are matched to messages by that number, and to parts by number
 * and part name. InstallCatalogue replaces the manager's groups with the spec's groups, messages
 * and parts, giving every message the same certified-messaging settings and log relay.
 */
#include "protocol/cataloguespec.h"

#include "protocol/textbytes.h"

#include <algorithm>

namespace farbidder::protocol {

namespace {

// The note for a message, or for one of its parts; null when there is none.
const CatalogueNote* NoteOf(std::span<const CatalogueNote> notes, int message,
                            std::string_view part)
{
    // The first note with this message number and part name wins, so a later duplicate is never
    // used; an empty part name asks for the note of the message itself.
    const auto it = std::find_if(notes.begin(), notes.end(), [&](const CatalogueNote& note) {
        return note.message == message && note.part == part;
    });
    return it == notes.end() ? nullptr : &*it;
}

} // namespace

CatalogueSpec::CatalogueSpec(std::span<const CatalogueRow> rows,
                             std::span<const CatalogueNote> descriptions,
                             std::span<const CatalogueNote> logTemplates)
{
    for (const CatalogueRow& row : rows) {
        switch (row.kind) {
        case CatalogueRow::Kind::Group:
            groups_.push_back(Bytes(row.name));
            break;
        case CatalogueRow::Kind::Message: {
            // Only message rows count, so group and part rows do not shift the numbers: with the
            // rows group, message, part, message, the second message gets 1.
            const int number = static_cast<int>(messages_.size());
            const CatalogueNote* description = NoteOf(descriptions, number, {});
            const CatalogueNote* logTemplate = NoteOf(logTemplates, number, {});
            // A group row must come before the first message row, because the message takes the
            // last group opened. A message with no log template gets "?", and one with no
            // description gets empty text.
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
            // A part belongs to the nearest message row above it, so the table must list a message
            // before its parts.
            MessageSpec& message = messages_.back();
            const CatalogueNote* description = NoteOf(descriptions, message.Number, row.name);
            message.Parts.push_back(
                {Bytes(row.name), row.type, description ? Bytes(description->text) : QByteArray()});
            break;
        }
        }
    }
}

int CatalogueSpec::PartCount() const
{
    int count = 0;
    for (const MessageSpec& message : messages_)
        count += static_cast<int>(message.Parts.size());
    return count;
}

const MessageSpec* CatalogueSpec::ByTrigger(QByteArrayView trigger) const
{
    // This is an exact, case-sensitive match, so with duplicate triggers the earliest message in
    // catalogue order is returned.
    const auto it = std::find_if(messages_.begin(), messages_.end(),
                                 [&](const MessageSpec& m) { return m.Trigger == trigger; });
    return it == messages_.end() ? nullptr : &*it;
}

const MessageSpec* CatalogueSpec::ByName(QByteArrayView name) const
{
    const auto it = std::find_if(messages_.begin(), messages_.end(),
                                 [&](const MessageSpec& m) { return m.Name == name; });
    return it == messages_.end() ? nullptr : &*it;
}

const messaging::TQMXCertifiedMessagingSettings& CatalogueSpec::CertifiedMessaging()
{
    // Built on the first call and handed to every message InstallCatalogue fills, so all messages
    // share these values: certification level clnone, and every acknowledgement and auto-resend
    // flag false.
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

void InstallCatalogue(messaging::TQMXMessageManager& manager, const CatalogueSpec& catalogue,
                      const messaging::TQMXUserlevelLogEvent& logRelay)
{
    // A fresh collection replaces whatever groups the manager held before these are added.
    manager.SetMessageGroups(std::make_unique<messaging::TQMXMessageGroupCollection>());
    for (const QByteArray& group : catalogue.Groups())
        manager.AddMessageGroup(group);
    for (const MessageSpec& spec : catalogue.Messages()) {
        // The group always exists because every catalogue group was added just above, and the
        // dereference relies on that.
        messaging::TQMXMessagesCollectionItem& message =
            manager.MessageGroupByName(spec.Group)->Messages.Add(spec.Name);
        message.Description = spec.Description;
        message.Trigger = spec.Trigger;
        message.CertifiedMessagingSettings = CatalogueSpec::CertifiedMessaging();
        message.OnUserLevelLog = logRelay;
        for (const PartSpec& partSpec : spec.Parts) {
            messaging::TQMXMessagePartsCollectionitem& part =
                message.messageparts.Add(partSpec.Name);
            part.Description = partSpec.Description;
            part.FieldType = partSpec.FieldType;
            part.IsSecret = partSpec.IsSecret();
        }
        // After the parts: the default template is made of their names.
        message.SetUserLevelLogMessage(spec.UserLevelLogMessage);
    }
}

} // namespace farbidder::protocol
