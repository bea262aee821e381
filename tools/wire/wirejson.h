#pragma once

#include "messaging/messagingtypes.h"

#include <QJsonObject>

namespace farbidder::wire {

// Bytes travel through JSON as code points of the same value (U+0000..U+00FF), so any byte
// string survives the round trip.
QString JsonText(const QByteArray& bytes);
// Fails (nullopt) for a code point above U+00FF, which no byte can be.
std::optional<QByteArray> BytesOfJson(const QString& text);

// The JSON line printed for one decoded message.
QJsonObject DecodedMessageJson(const messaging::TQMXMessageStruc& msg, int clientNumber,
                               char delimiter);

// A message record from one JSON input line; the error says what is wrong with the line.
std::optional<messaging::TQMXMessageStruc> MessageOfJson(const QJsonObject& object, char delimiter,
                                                         QString& error);

// One compact JSON line.
QByteArray JsonLine(const QJsonObject& object);

} // namespace farbidder::wire
