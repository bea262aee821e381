#pragma once

#include "messaging/frames.h"
#include "protocol/messagecatalogue.h"

#include <QStringList>
#include <optional>

namespace farbidder::wire {

// What the wire tool was asked to do, read from its command line.
struct WireOptions {
    QString command;
    messaging::TQMXConnectiontype connection = messaging::TQMXConnectiontype::ctTCPClient;
    messaging::FrameFormat format{messaging::TQMXProtocolstructure::psMarvo, ';', false, false};
    int clientId = 0;
    bool aes = false;
    bool hex = false;
    // Passwords are printed as "***" (the proxy's output is a session log).
    bool hideSecrets = false;
    // Names messages and parts (decode, proxy) and reads named messages (encode); null: none.
    const protocol::MessageCatalogue* catalogue = nullptr;
    // proxy: where it listens and where it forwards to.
    QString listenAddress;
    quint16 listenPort = 0;
    QString targetAddress;
    quint16 targetPort = 0;

    // Frames on a serial line are always tagged; elsewhere the chosen layout holds.
    messaging::FrameFormat FrameFormatOnConnection() const;
    bool IsDatagram() const;
    bool IsTcp() const;
};

// Parses the arguments (without the program name); nullopt with `error` set when they are off.
std::optional<WireOptions> ParseWireOptions(const QStringList& arguments, QString& error);

extern const char* const kWireUsage;

} // namespace farbidder::wire
