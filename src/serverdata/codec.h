#pragma once

#include "serverdata/wiremessages.h"

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace farbidder::serverdata {

// The whole frame of a message: length prefix and body. Raises EAstaError when the message
// breaks a limit of the protocol (a name too long, too many parameters or fields, a row that
// does not match its fields, a body over the frame limit): such a frame is never sent.
QByteArray EncodeFrame(const TMessage& message);

// The body length announced by a length prefix, or nullopt with `error` set when it lies
// outside 1..kMaxFrameBody.
std::optional<qsizetype> BodyLength(QByteArrayView prefix, QString& error);

struct TDecoded {
    std::optional<TMessage> Message;
    QString Error; // set when Message is empty
};

// Decodes one frame body (without its length prefix). Every malformed body gives an error text
// and no message; nothing in the body is trusted, counts included.
TDecoded DecodeBody(QByteArrayView body);

} // namespace farbidder::serverdata
