#pragma once

#include "messaging/messagingtypes.h"

#include <QByteArrayView>

namespace farbidder::messaging {

// Frame control characters of a connection; only the tagged layouts read them.
struct TQMXControlChars {
    char StartOfHeader = wire::SOH;
    char StartOfText = wire::STX;
    char EndOfText = wire::ETX;
    bool UseStartofHeader = true;
    bool UseStartOfText = true;
    bool UseEndOfText = true;
    bool UseCheckSum = true;
};

// The manager-wide switches that shape every frame.
struct FrameFormat {
    TQMXProtocolstructure Layout = TQMXProtocolstructure::psKDZNormal;
    char Delimiter = ';';
    bool UseCompression = false;
    bool UseEncryption = false;
};

// Tag bytes of the tagged layouts, each preceded by DLE on the wire.
namespace tag {
constexpr char Flags = static_cast<char>(0xBD);
constexpr char RemoteConnectionId = static_cast<char>(0xBE);
constexpr char Sender = static_cast<char>(0xBF);
constexpr char Destination = static_cast<char>(0xC0);
constexpr char SerialNumber = static_cast<char>(0xC1);
constexpr char Priority = static_cast<char>(0xC2);
constexpr char MessageSerial = static_cast<char>(0xC3);
constexpr char Payload = static_cast<char>(0xC5);
constexpr char CheckSum = static_cast<char>(0xC6);
constexpr char PeerAddress = static_cast<char>(0xC7);
constexpr char PeerPort = static_cast<char>(0xC8);
} // namespace tag

// Precedes every SOH, STX, ETX and DLE with a DLE.
QByteArray AddDLE(QByteArrayView bytes);

// Index of the first ETX at or after `from` that really ends a plain frame (one not marked as
// data by a DLE before it), or -1 when there is none, so a stream waits for the rest of a frame
// cut short.
qsizetype GetRealPos(QByteArrayView bytes, qsizetype from = 0);

// 0xFF with every byte XORed in.
char CheckSum(QByteArrayView bytes);

// Builds the frame of a message. `clientNumber` is the number the peer assigned to us on a UDP
// unicast connection (it travels in the plain layout's header), or -1 on other connections.
QByteArray BuildFrame(const FrameFormat& format, const TQMXControlChars& controlChars,
                      const TQMXMessageStruc& msg, int clientNumber);

// How a received frame is to be read, and where it came from.
struct FrameSource {
    const TQMXControlChars& ControlChars;
    // A UDP unicast connection listens on the port: the plain layout then carries a client number.
    bool CarriesClientNumber = false;
    QByteArray Address;
    int Port = 0;
};

// Reports a step that failed without ending the decoding (the plain layout's header numbers).
using FrameErrorSink = std::function<void(const QByteArray& text)>;

// Decodes one cut frame into msg (trigger, body, header fields, peer address and port).
// Returns false when it holds no message (empty text, wrong check sum). `clientNumber` receives
// the plain layout's client number, or -1. Malformed tagged frames raise EQMXProtocolException.
bool DecodeFrame(const FrameFormat& format, const FrameSource& source, QByteArrayView frame,
                 TQMXMessageStruc& msg, int* clientNumber, const FrameErrorSink& reportError);

} // namespace farbidder::messaging
