#pragma once

#include "messaging/messagemanager.h"

#include <QByteArrayList>

namespace farbidder::test {

// One line of any of the manager's log hooks.
struct LogLine {
    QByteArray hook;
    messaging::TQMXDataDirection direction;
    QByteArray address;
    int port;
    QByteArray text;
};

// A plain-layout manager with two groups whose triggers differ only in case ("Li" with three
// parts, "LI" with one), recording every hook and every delivered message.
struct RecordingManager {
    RecordingManager();

    messaging::TQMXMessageManager manager;
    messaging::TQMXMessagesCollectionItem* login = nullptr;
    messaging::TQMXMessagesCollectionItem* loginUpper = nullptr;
    messaging::TQMXConnectionInfo* multicast = nullptr;
    messaging::TQMXConnectionInfo* unicast = nullptr;
    messaging::TQMXConnectionInfo* tcp = nullptr;

    QList<LogLine> logs;
    // "<trigger>:<value>|<value>|..." per delivered message.
    QList<QByteArray> delivered;

    QByteArrayView LastLogOf(const char* hook) const;
    int CountOf(const char* hook) const;
};

} // namespace farbidder::test
