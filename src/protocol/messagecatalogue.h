#pragma once

#include "messaging/messagemanager.h"

#include <span>
#include <string_view>
#include <vector>

namespace farbidder::protocol {

// One line of a catalogue table as the table files spell it: a group, a message of the group
// above it, or a part of the message above it.
struct CatalogueRow {
    enum class Kind : quint8 { Group, Message, Part };
    Kind kind;
    std::string_view name;
    std::string_view trigger;                                      // messages
    messaging::TFieldType type = messaging::TFieldType::ftUnknown; // parts
};

// A text attached to a message (by its catalogue number), or to one of its parts by name.
struct CatalogueNote {
    int message;
    std::string_view part;
    std::string_view text;
};

struct CataloguePart {
    QByteArray Name;
    messaging::TFieldType FieldType;
    QByteArray Description;

    // The buyer's log-in password and the list pages' one: never shown in a log.
    bool IsSecret() const { return Name.toLower().contains("password"); }
};

struct CatalogueMessage {
    int Number; // position in the whole catalogue
    QByteArray Group;
    QByteArray Name;
    QByteArray Trigger;
    QByteArray Description;
    QByteArray UserLevelLogMessage; // "?": the default template of the definitions
    std::vector<CataloguePart> Parts;
};

// A protocol's catalogue, resolved from its table: groups in order, messages in catalogue order.
class MessageCatalogue {
public:
    MessageCatalogue(std::span<const CatalogueRow> rows,
                     std::span<const CatalogueNote> descriptions,
                     std::span<const CatalogueNote> logTemplates);

    const std::vector<QByteArray>& Groups() const { return groups_; }
    const std::vector<CatalogueMessage>& Messages() const { return messages_; }
    const CatalogueMessage& Message(int number) const
    {
        return messages_[static_cast<size_t>(number)];
    }
    int PartCount() const;

    // Triggers are unique in a catalogue and compare exactly; names compare exactly too.
    const CatalogueMessage* ByTrigger(QByteArrayView trigger) const;
    const CatalogueMessage* ByName(QByteArrayView name) const;

    // Every message of the shipped catalogues is sent uncertified, with these settings.
    static const messaging::TQMXCertifiedMessagingSettings& CertifiedMessaging();

private:
    std::vector<QByteArray> groups_;
    std::vector<CatalogueMessage> messages_;
};

// Replaces the manager's message groups by the catalogue's, each message's readable log line
// relayed to `logRelay`. The groups take the manager's current delimiter.
void InstallCatalogue(messaging::TQMXMessageManager& manager, const MessageCatalogue& catalogue,
                      const messaging::TQMXUserlevelLogEvent& logRelay);

} // namespace farbidder::protocol
