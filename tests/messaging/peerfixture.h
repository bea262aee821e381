#pragma once

#include "common/faketimer.h"
#include "messaging/messagemanager.h"

#include <QByteArrayList>

namespace farbidder::test {

// A manager that speaks a two-type protocol: "Buyer" sends group "ToCentral" over the
// connection "Link", "Central" sends group "ToBuyer" back over it. Every hook and every
// delivered message is recorded.
struct Peer {
    Peer(const QByteArray& networkId, const QByteArray& applicationType, const QByteArray& address,
         messaging::TQMXConnectiontype link,
         messaging::TQMXProtocolstructure layout = messaging::TQMXProtocolstructure::psKDZNormal);

    // Registers another application with this identity and links it on the link connection.
    void Know(const QByteArray& networkId, const QByteArray& applicationType,
              const QByteArray& address, const QByteArray& group = {});
    void Link(const QByteArray& networkId, const QByteArray& applicationType);
    // A typed send: fills the one part and sends along the routes; returns the routes taken.
    int SendText(const QByteArray& addressee, const QByteArray& text);

    // "sender>destination:text" per delivered message.
    QByteArrayList delivered;
    // "hook/direction:text" per log line.
    QByteArrayList logs;
    QByteArrayList problems;
    // After the lists: the manager's destruction closes its connections and logs that.
    messaging::TQMXMessageManager manager;
    messaging::TQMXConnectionInfo* link = nullptr;
    QByteArray id;
    QByteArray type;

    int CountLogs(const char* prefix) const;
};

// A monotonic clock that moves only when a test moves it.
struct ManualClock {
    std::chrono::steady_clock::time_point now{};
    support::SteadyClock Clock()
    {
        return [this] { return now; };
    }
};

// A datagram or line receiver of raw bytes, for what a manager writes.
QByteArray ReadAllFrom(int fd);

// A frame as a peer writes it, to hand to a manager's input handlers without a socket.
QByteArray FrameOf(messaging::TQMXProtocolstructure layout, const QByteArray& trigger,
                   const QByteArray& body, const QByteArray& sender = {},
                   const QByteArray& destination = {}, int serial = 0, int messageSerial = 0);

} // namespace farbidder::test
