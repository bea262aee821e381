#pragma once

#include "messaging/messagedefinitions.h"

#include <QByteArrayList>
#include <functional>

namespace farbidder::messaging {

// The body of a message: every part value followed by the delimiter, a delimiter inside a value
// written as DLE 0xC9.
QByteArray EncodeBody(const TQMXMessagePartsCollection& parts, char delimiter);

// Appends one value to a body under construction, escaped and followed by the delimiter.
void AppendBodyValue(QByteArray& body, QByteArrayView value, char delimiter);

// Splits a body into its values with the escapes undone. Values after the last delimiter count
// only when non-empty, as the decoder takes them.
QByteArrayList SplitBody(QByteArrayView body, char delimiter);

// Fills the parts in list order from the body. When the body runs out, the remaining parts keep
// their previous values; values beyond the last part are ignored.
void DecodeBodyInto(TQMXMessagePartsCollection& parts, QByteArrayView body, char delimiter);

// The readable log line: every "#"-separated piece of the template that names a part
// (case-insensitive) is replaced by that part's value ("***" for a secret part).
QByteArray FillUserLevelTemplate(const TQMXMessagesCollectionItem& message);

inline constexpr char kHiddenValue[] = "***";

// Whether any part of the definition is secret.
bool HasSecretParts(const TQMXMessagesCollectionItem& message);

// The body with the values at the secret positions replaced by "***".
QByteArray HideValues(QByteArrayView body, char delimiter,
                      const std::function<bool(qsizetype position)>& isSecret);

// The body with the values of the definition's secret parts replaced by "***", for the logs.
QByteArray BodyForLog(const TQMXMessagesCollectionItem& message, QByteArrayView body,
                      char delimiter);

} // namespace farbidder::messaging
