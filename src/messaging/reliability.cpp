// Serial numbers of certified messages, resend queues, acknowledgements, duplicates and gaps.
#include "messaging/errortext.h"
#include "messaging/messagemanager.h"
#include "messaging/transports.h"

namespace farbidder::messaging {

namespace {

const QByteArray kAll = QByteArrayLiteral("ALL");
// Each sender keeps at most 50 recent serials, each for one minute.
constexpr std::size_t kRecentSerials = 50;
constexpr auto kRecentSerialLifetime = std::chrono::minutes(1);
// Senders count from 1 to 99999 (0 when they start again); nothing else is a serial number.
constexpr int kMaxSerialNumber = 99999;

void ForgetOldSerials(TQmxglobalserialnumberlist& recent, std::chrono::steady_clock::time_point now)
{
    // Entries are appended in time order with the same lifetime, so the front is always the oldest
    // and the first to expire.
    while (!recent.empty() && (recent.size() > kRecentSerials || recent.front().Expiry <= now))
        recent.pop_front();
}

} // namespace

TQMXCMsgQueueCollection& TQMXMessageManager::QueueOf(TQMXMessagesCollectionItem& definition)
{
    // The queue is made on first need, one per message definition. Resends go back through Send
    // with the connection and sender stored in the copy. Giving up is logged with the definition's
    // user-level text.
    if (!definition.Queue) {
        definition.Queue = std::make_unique<TQMXCMsgQueueCollection>(
            definition.CertifiedMessagingSettings, timers_, clock_);
        definition.Queue->OnResend = [this](TQMXMessageStruc& copy) {
            Send(copy.ConnectionId, copy.SenderNetworkId, copy);
        };
        definition.Queue->OnGiveUp = [this, &definition](const TQMXMessageStruc& message) {
            if (OnErrorlog)
                OnErrorlog(TQMXDataDirection::Sent, message.SenderNetworkId, message.PeerPort,
                           "NO ACK RECEIVED (After 4 times) !!" + definition.UserLevelLogMessage());
        };
    }
    return *definition.Queue;
}

void TQMXMessageManager::NumberCertified(TQMXMessageStruc& msg)
{
    TQMXMessagesCollectionItem* definition = FindMessageInGroups(msg.Trigger);
    if (!definition)
        return;
    const TQMXCertifiedMessagingSettings& s = definition->CertifiedMessagingSettings;
    // Only definitions that are certified and ask for unicast acks get a per-definition
    // MessageSerial and their priority. An unknown trigger leaves the message as it was.
    if (s.IsCertified && s.AckOnUniCastSend) {
        msg.MessageSerial = definition->NextMessageSerial();
        msg.Priority = s.Priority;
    }
}

void TQMXMessageManager::QueueAfterSend(TQMXConnectionInfo& w, const TQMXMessageStruc& msg,
                                        bool isNew)
{
    TQMXMessagesCollectionItem* definition = FindMessageInGroups(msg.Trigger);
    if (!definition)
        return;
    const TQMXCertifiedMessagingSettings& s = definition->CertifiedMessagingSettings;
    // The queued copy carries MessageSerial 1 in place of the message's own, and it is enqueued
    // with the flag true, unlike the messages queued for an ack.
    const auto enqueueCopy = [&] {
        TQMXMessageStruc copy = msg;
        copy.MessageSerial = 1;
        QueueOf(*definition).Enqueue(copy, true);
    };
    // Over multicast only a new message is queued, and only with auto-resend on. Connection types
    // other than multicast and UDP unicast are never queued.
    if (w.ConnectionType == TQMXConnectiontype::ctMultiCast) {
        if (isNew && s.AutoResendOnMultiCast)
            enqueueCopy();
        return;
    }
    if (w.ConnectionType != TQMXConnectiontype::ctUDPUnicast)
        return;
    // To a single addressee, the ack setting takes precedence and also queues repeated sends;
    // auto-resend queues only new messages.
    if (msg.DestinationNetworkId != kAll) {
        if (s.AckOnUniCastSend)
            QueueOf(*definition).Enqueue(msg, false);
        else if (isNew && s.AutoResendonUniCast)
            enqueueCopy();
        return;
    }
    if (!isNew)
        return;
    // To ALL, only new messages are queued, and here auto-resend takes precedence over the ack
    // setting.
    if (s.AutoResendonUniCast)
        enqueueCopy();
    else if (s.AckOnUniCastSend)
        QueueOf(*definition).Enqueue(msg, false);
}

void TQMXMessageManager::AcknowledgeIfAsked(TQMXConnectionInfo& connection,
                                            const TQMXMessageStruc& msg,
                                            const TQMXMessagesCollectionItem* definition)
{
    if (connection.ConnectionType != TQMXConnectiontype::ctUDPUnicast)
        return;
    if (!definition || !definition->CertifiedMessagingSettings.IsCertified ||
        !definition->CertifiedMessagingSettings.AckOnUniCastSend)
        return;
    // The ack goes straight back to the address and port the message came from, not over a route.
    auto* transport = dynamic_cast<UdpUnicastTransport*>(connection.Transport.get());
    if (!transport)
        return;
    TQMXMessageStruc ack = msg;
    ack.Trigger = QByteArrayLiteral("_ACK");
    ack.DestinationNetworkId = msg.SenderNetworkId;
    // Fields in the order ReceiveAcknowledgement reads them: trigger, own id, serial number,
    // message serial. For example, "BID", "N1", 12 and 3 give BID, N1, 12 and 3 joined by the
    // delimiter.
    ack.Body = msg.Trigger + delimiter_ + MasterNetworkId + delimiter_ +
               QByteArray::number(msg.SerialNumber) + delimiter_ +
               QByteArray::number(msg.MessageSerial);
    transport->SendDatagram(BuildFrame(ack), msg.PeerAddress, msg.PeerPort);
}

void TQMXMessageManager::ReceiveAcknowledgement(const TQMXMessageStruc& msg)
{
    const QList<QByteArray> fields = msg.Body.split(delimiter_);
    // A missing field reads as empty, so its number is 0.
    const auto field = [&](int i) { return i < fields.size() ? fields[i] : QByteArray(); };
    TQMXMessagesCollectionItem* definition = FindMessageInGroups(field(0));
    // An ack is ignored when its definition never had a queue.
    if (definition && definition->Queue)
        definition->Queue->RemoveAcknowledged(field(1), field(2).toInt(), field(3).toInt());
}

bool TQMXMessageManager::IsDuplicate(const TQMXConnectionInfo& connection, TQMXMessageStruc& msg,
                                     const TQMXMessagesCollectionItem* definition)
{
    const bool unicast = connection.ConnectionType == TQMXConnectiontype::ctUDPUnicast;
    const bool multicast = connection.ConnectionType == TQMXConnectiontype::ctMultiCast;
    // Which table to check: an addressed message uses the addressee's entry; a message to ALL over
    // multicast uses our own entry; a message to ALL over unicast is not checked (null entry). The
    // sender must be known in that entry.
    if ((!unicast && !multicast) || msg.SenderNetworkId.isEmpty() || !definition)
        return false;
    // The tagged layout sends a group message to everybody: its sender is known to our own
    // identity. Unicast copies to everybody are not checked.
    TQMXNetworkInfo* entry = msg.DestinationNetworkId != kAll
                                 ? networkInfo_.ByNetworkid(msg.DestinationNetworkId)
                             : multicast ? OwnEntry()
                                         : nullptr;
    TQMXApplicationDataInfo* sender =
        entry ? entry->ApplicationByNetworkId(msg.SenderNetworkId) : nullptr;
    if (!sender)
        return false;
    const TQMXCertifiedMessagingSettings& s = definition->CertifiedMessagingSettings;
    TQmxglobalserialnumberlist& recent = sender->lastGlobalSerialnumbers;
    const auto now = clock_();
    // Kept within its bounds on every path, whatever the settings.
    ForgetOldSerials(recent, now);

    bool duplicate = false;
    // Serials are compared only when auto-resend is on for that connection kind, because only then
    // can copies arrive twice.
    if ((multicast && s.AutoResendOnMultiCast) || (unicast && s.AutoResendonUniCast)) {
        duplicate = std::any_of(recent.begin(), recent.end(),
                                [&](const auto& r) { return r.SerialNumber == msg.SerialNumber; });
        // GapSaysOld runs before the priority test, so the expectation advances and gaps are
        // reported for priority 1 as well; priority 1 messages are just never dropped as old.
        if (!duplicate && unicast && GapSaysOld(connection, msg) && s.Priority != 1)
            duplicate = true;
    }
    // Only messages that are not duplicates are recorded, and the list is trimmed again after the
    // push to hold the size bound.
    if (!duplicate) {
        recent.push_back({msg.SerialNumber, msg.MessageSerial, now + kRecentSerialLifetime});
        ForgetOldSerials(recent, now);
    }
    return duplicate;
}

// Keeps the last serial per sender and per connection. Traces: last 0, serial 7 gives last 6, then
// in order, last 7, false. Last 10, serial 13 reports expected 11, sets last 13, returns false.
// Last 10, serial 8 reports expected 11, keeps last 10, returns true.
bool TQMXMessageManager::GapSaysOld(const TQMXConnectionInfo& connection,
                                    const TQMXMessageStruc& msg)
{
    TQMXNetworkInfo* own = OwnEntry();
    TQMXApplicationDataInfo* sender =
        own ? own->ApplicationByNetworkId(msg.SenderNetworkId) : nullptr;
    if (!sender)
        return false;
    // Connections numbered beyond those there were when the sender was first seen get their
    // slot now; a message must not be lost for the numbering of our connections.
    const auto slot = static_cast<size_t>(std::max(0, connection.ConnectionID));
    // New slots start at 0, meaning no expectation yet; a negative connection id uses slot 0.
    if (slot >= sender->LastSerialNumbers.size())
        sender->LastSerialNumbers.resize(slot + 1, 0);
    int& last = sender->LastSerialNumbers[slot];
    const int serial = msg.SerialNumber;
    // Checked before any arithmetic: the expectation always stays within the serials' range.
    if (serial < 0 || serial > kMaxSerialNumber) {
        ReportOutOfRange("a serial number", QByteArray::number(serial), msg.PeerAddress);
        return false;
    }
    // A serial below 5 restarts the expectation, so a sender that began again at 3 after 50 counts
    // as in order.
    if (last == 0 || serial < 5)
        last = serial - 1;
    // Serial 0 marks a sender starting again: the expectation is cleared and the message is
    // accepted.
    if (serial == 0) {
        last = 0;
        return false;
    }
    if (serial == last + 1) {
        last = serial;
        return false;
    }
    const bool old = serial < last + 1;
    ReportGap(connection, msg, last + 1);
    last = std::max(last, serial);
    return old;
}

void TQMXMessageManager::ReportGap(const TQMXConnectionInfo& connection,
                                   const TQMXMessageStruc& msg, int expected)
{
    TQMXMessageStruc report;
    report.Trigger = QByteArrayLiteral("_RSD");
    report.Body = msg.SenderNetworkId + "->" + MasterNetworkId + " CONN " +
                  QByteArray::number(connection.ConnectionID) + " RCV " +
                  QByteArray::number(msg.SerialNumber) + " EXP " + QByteArray::number(expected) +
                  " MSGDATA " + msg.Trigger + ":" + msg.Body;
    report.PeerAddress = msg.PeerAddress;
    report.PeerPort = msg.PeerPort;
    // If the log hook is set, it picks the connection and the addressee, and the report is sent
    // from our own id; otherwise the text goes to the local error log as internal.
    if (OnGetLogNetworkid) {
        int connectionId = 0;
        QByteArray logNetworkId;
        OnGetLogNetworkid(connectionId, logNetworkId);
        report.DestinationNetworkId = logNetworkId;
        Send(connectionId, MasterNetworkId, report);
    } else if (OnErrorlog) {
        OnErrorlog(TQMXDataDirection::Internal, report.PeerAddress, report.PeerPort, report.Body);
    }
}

} // namespace farbidder::messaging
