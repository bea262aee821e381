#pragma once

#include "messaging/certifiedqueue.h"
#include "messaging/messageparts.h"

namespace farbidder::messaging {

class TQMXMessagesCollection;

enum class TQMXQueueCapacityType { ctDeleteFirst, ctDeleteLast, ctDeleteNew };
enum class TQMXCertificationLevel {
    clnone,
    clIgnoreold,
    clSerialized,
    clSerializedwithNack,
    clSerializedwithAck
};

// Reliability switches of one message definition; the shipped catalogues keep the defaults.
struct TQMXCertifiedMessagingSettings {
    bool IsCertified = false;
    int TTL = 200;
    int QueueCapacity = 1000;
    TQMXQueueCapacityType QueueCapacityType = TQMXQueueCapacityType::ctDeleteFirst;
    int QueueCapacityDelta = 100;
    TQMXCertificationLevel CertificationLevel = TQMXCertificationLevel::clnone;
    bool AckOnUniCastSend = false;
    bool AutoResendOnMultiCast = false;
    bool AutoResendonUniCast = false;
    int Priority = 0;
    int ResendInterval = 10;
};

// Naming hints for the code that generates a protocol component; unused at run time.
struct TQMXSourceCreatorSettings {
    QByteArray sendprocedurename;
    QByteArray Eventname;
    QByteArray BeforeSendProcedureName;
    QByteArray AfterSendProcedureName;
    QByteArray BeforeProcessProcedureName;
    QByteArray AfterProcessProcedureName;
    bool useDefaultClientnetworkid = false;
    bool UseMasterNetworkidasDefaultSenderNetworkid = false;
};

using TQMXTriggerEvent = std::function<void(
    int Aconnectionid, const QByteArray& SenderNetworkId, const QByteArray& ClientNetworkid,
    TQMXMessagePartsCollection& MsgStruc, const QByteArray& TriggerName,
    const QByteArray& sourceAddress, int SourcePort)>;

// One message definition: its trigger, its ordered parts, and the events of its receipt.
class TQMXMessagesCollectionItem {
public:
    TQMXMessagesCollectionItem(TQMXMessagesCollection& owner, QByteArray name);

    const QByteArray& name() const { return name_; }
    bool SetName(const QByteArray& name); // checked, see TQMXMessagePartsCollectionitem

    QByteArray Description;
    QByteArray Trigger;
    TQMXMessagePartsCollection messageparts;
    TQMXCertifiedMessagingSettings CertifiedMessagingSettings;
    TQMXSourceCreatorSettings SourceCreatorSettings;

    // 0 when the settings ask for no per-message serial; else 1 … 999999, then from 1 again.
    int NextMessageSerial();
    // The resend queue, made by the manager at the first message it queues.
    std::unique_ptr<TQMXCMsgQueueCollection> Queue;
    TQMXTriggerEvent Ontrigger;
    TQMXUserlevelLogEvent OnUserLevelLog;

    const QByteArray& UserLevelLogMessage() const { return userLevelLogMessage_; }
    // "?" stands for the default template: the message name and "part : #part# " per part.
    void SetUserLevelLogMessage(const QByteArray& value);

    // The source-creator names; "?" stands for the conventional prefix plus the message name.
    void SetSourceCreatorName(QByteArray TQMXSourceCreatorSettings::*field,
                              const QByteArray& value);

    TQMXMessagesCollection& Collection() const { return owner_; }

private:
    TQMXMessagesCollection& owner_;
    QByteArray name_;
    QByteArray userLevelLogMessage_;
    int messageSerial_ = 0;
};

// The messages of one group. It keeps its own copy of the delimiter, used when encoding.
class TQMXMessagesCollection {
public:
    TQMXMessagesCollectionItem& Add(QByteArray name = {});

    int Count() const { return static_cast<int>(items_.size()); }
    TQMXMessagesCollectionItem& operator[](int index) { return *items_[index]; }
    const TQMXMessagesCollectionItem& operator[](int index) const { return *items_[index]; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // The first message of the list whose trigger equals the text exactly (case matters).
    TQMXMessagesCollectionItem* FindByTrigger(QByteArrayView trigger) const;

    char MessageDelimiter = '\0';

private:
    friend class TQMXMessagesCollectionItem;
    std::vector<std::unique_ptr<TQMXMessagesCollectionItem>> items_;
};

class TQMXMessageGroupCollection;

class TQMXMessageGroupInfo {
public:
    TQMXMessageGroupInfo(TQMXMessageGroupCollection& owner, QByteArray name, char delimiter);

    const QByteArray& Name() const { return name_; }
    const QByteArray& name() const { return name_; }
    bool SetName(const QByteArray& name); // checked, case-insensitive unique within the manager

    TQMXMessagesCollection Messages;
    TQMXLogEvent OnLog;
    TQMXDataInEvent OnDataIn;

private:
    TQMXMessageGroupCollection& owner_;
    QByteArray name_;
};

class TQMXMessageGroupCollection {
public:
    // A new group takes the manager's current delimiter for its message list.
    TQMXMessageGroupInfo& Add(QByteArray name, char delimiter);

    int Count() const { return static_cast<int>(items_.size()); }
    TQMXMessageGroupInfo& operator[](int index) { return *items_[index]; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    TQMXMessageGroupInfo* ByName(QByteArrayView name) const;
    // When several groups hold the trigger the last one in list order wins.
    TQMXMessageGroupInfo* GroupOfTrigger(QByteArrayView trigger) const;

private:
    friend class TQMXMessageGroupInfo;
    std::vector<std::unique_ptr<TQMXMessageGroupInfo>> items_;
};

} // namespace farbidder::messaging
