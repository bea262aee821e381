#pragma once

#include "protocol/messagecatalogue.h"

#include <QJsonObject>

namespace farbidder::wire {

// `"message":"<name>","parts":{"<part>":"<value>",...}` for a decoded message of a catalogue,
// the parts in wire order (as many as the body holds values), ready to join a JSON line.
QByteArray NamedMessageFields(const protocol::CatalogueMessage& message,
                              const QByteArrayList& values);

// Turns a line naming a catalogue message ({"message":..., "parts":{...}}) into the trigger and
// body values the encoder reads; a line with a trigger stays as it is. Every part must be given,
// as a text or, by its type, as a number or true/false; false with `error` set otherwise.
bool ResolveNamedMessage(QJsonObject& line, const protocol::MessageCatalogue* catalogue,
                         QString& error);

} // namespace farbidder::wire
