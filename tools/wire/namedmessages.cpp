/*
 * Translates between catalogue messages with named parts and the trigger-and-body form the wire
 * code uses. NamedMessageFields writes decoded values as a JSON fragment keyed by part name.
 * ResolveNamedMessage goes the other way: it checks each given value against its part's type and
 * rewrites the line in place, so numbers and booleans carry the text the typed part setters
 * produce.
 */
#include "namedmessages.h"

#include "wirejson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <limits>

namespace farbidder::wire {

namespace {

using messaging::TFieldType;

// A text as a JSON string literal, quotes and escapes included.
QByteArray JsonString(const QString& text)
{
    // A one-element array is serialised compactly and its brackets cut off, leaving the quoted,
    // escaped string: a"b becomes ["a\"b"], then "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The text a part's typed setter writes for a JSON value, or nullopt when the value does not
// suit the part.
std::optional<QString> PartText(const protocol::CataloguePart& part, const QJsonValue& value)
{
    // The scratch collection exists only so the part's typed setters produce their text form for
    // the value.
    messaging::TQMXMessagePartsCollection scratch;
    messaging::TQMXMessagePartsCollectionitem& item = scratch.Add(part.Name);
    // A string is taken as it stands, whatever the part's type.
    if (value.isString())
        return value.toString();
    if (value.isBool() && part.FieldType == TFieldType::ftBoolean) {
        item.SetAsBoolean(value.toBool());
        return JsonText(item.Value);
    }
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (part.FieldType == TFieldType::ftFloat) {
        item.SetAsFloat(number);
        return JsonText(item.Value);
    }
    // A number fits an integer part only if whole and within int range: 12 is taken, 12.5 or 3e10
    // give nullopt.
    if (part.FieldType == TFieldType::ftInteger && number == std::trunc(number) &&
        number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) {
        item.SetAsInteger(static_cast<int>(number));
        return JsonText(item.Value);
    }
    return std::nullopt;
}

} // namespace

QByteArray NamedMessageFields(const protocol::CatalogueMessage& message,
                              const QByteArrayList& values)
{
    QByteArray parts;
    // Only as many pairs as both lists allow: 3 parts and 2 values give 2 pairs.
    const qsizetype named = std::min<qsizetype>(values.size(), qsizetype(message.Parts.size()));
    for (qsizetype i = 0; i < named; ++i) {
        if (!parts.isEmpty())
            parts += ',';
        parts += JsonString(JsonText(message.Parts[static_cast<size_t>(i)].Name)) + ':' +
                 JsonString(JsonText(values[i]));
    }
    return "\"message\":" + JsonString(JsonText(message.Name)) + ",\"parts\":{" + parts + '}';
}

bool ResolveNamedMessage(QJsonObject& line, const protocol::MessageCatalogue* catalogue,
                         QString& error)
{
    const QJsonValue name = line.value(QStringLiteral("message"));
    // A line without "message" is left for the trigger-and-body path and counts as resolved.
    if (name.isUndefined())
        return true;
    if (!catalogue) {
        error = QStringLiteral("\"message\" needs --catalogue clock|hall");
        return false;
    }
    // Mixing the two forms is refused rather than letting one silently win.
    if (line.contains(QStringLiteral("trigger")) || line.contains(QStringLiteral("body"))) {
        error = QStringLiteral("a line names a \"message\" or gives \"trigger\" and \"body\", "
                               "not both");
        return false;
    }
    const protocol::CatalogueMessage* message =
        name.isString() ? catalogue->ByName(BytesOfJson(name.toString()).value_or(QByteArray()))
                        : nullptr;
    if (!message) {
        error = QStringLiteral("no message '%1' in the catalogue").arg(name.toString());
        return false;
    }
    const QJsonObject parts = line.value(QStringLiteral("parts")).toObject();
    QJsonArray body;
    // The body is built in catalogue order, and every part must be present with a suitable value.
    for (const protocol::CataloguePart& part : message->Parts) {
        const QString key = JsonText(part.Name);
        const std::optional<QString> text = PartText(part, parts.value(key));
        if (!text) {
            // The error tells a missing part from one whose value does not suit its type.
            error = parts.contains(key)
                        ? QStringLiteral("part '%1' of %2 cannot take that value")
                              .arg(key, name.toString())
                        : QStringLiteral("part '%1' of %2 is missing").arg(key, name.toString());
            return false;
        }
        body.append(*text);
    }
    // Keys that name no part are refused, so a misspelt part is not silently ignored.
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        if (std::none_of(
                message->Parts.begin(), message->Parts.end(),
                [&](const protocol::CataloguePart& p) { return JsonText(p.Name) == it.key(); })) {
            error = QStringLiteral("%1 has no part '%2'").arg(name.toString(), it.key());
            return false;
        }
    }
    // The line is rewritten only after every check passed, so on false it is unchanged.
    line.remove(QStringLiteral("message"));
    line.remove(QStringLiteral("parts"));
    line.insert(QStringLiteral("trigger"), JsonText(message->Trigger));
    line.insert(QStringLiteral("body"), body);
    return true;
}

} // namespace farbidder::wire
