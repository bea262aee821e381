/*
 * Converts between message records and JSON, treating every byte string as Latin-1 text so that
 * each byte becomes the code point of the same value. DecodedMessageJson builds the printed object
 * for a decoded message, and MessageOfJson reads an input object back into a record. JsonLine
 * renders an object as one compact line ending in a newline, which StreamDecoder::Write relies on
 * when it splices in named fields.
 */
#include "wirejson.h"

#include "messaging/bodycodec.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace farbidder::wire {

using messaging::TQMXMessageStruc;

QString JsonText(const QByteArray& bytes)
{
    // Latin-1 maps byte 0xNN to U+00NN, so no byte is lost or rejected.
    return QString::fromLatin1(bytes);
}

std::optional<QByteArray> BytesOfJson(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return std::nullopt;
    }
    // Every code point is at most U+00FF by now, so toLatin1 returns exactly the original bytes.
    return text.toLatin1();
}

QJsonObject DecodedMessageJson(const TQMXMessageStruc& msg, int clientNumber, char delimiter)
{
    QJsonArray values;
    for (const QByteArray& v : messaging::SplitBody(msg.Body, delimiter))
        values.append(JsonText(v));
    // "body" keeps the joined wire text while "values" lists its parts; MessageOfJson instead
    // reads "body" as that list.
    QJsonObject o{
        {QStringLiteral("trigger"), JsonText(msg.Trigger)},
        {QStringLiteral("body"), JsonText(msg.Body)},
        {QStringLiteral("values"), values},
        {QStringLiteral("serial"), msg.SerialNumber},
        {QStringLiteral("messageSerial"), msg.MessageSerial},
        {QStringLiteral("clientId"), clientNumber},
        {QStringLiteral("sender"), JsonText(msg.SenderNetworkId)},
        {QStringLiteral("destination"), JsonText(msg.DestinationNetworkId)},
        {QStringLiteral("flags"), msg.Flags},
        {QStringLiteral("priority"), msg.Priority},
        {QStringLiteral("remoteConnectionId"), msg.RemoteConnectionId},
        {QStringLiteral("peerAddress"), JsonText(msg.PeerAddress)},
        {QStringLiteral("peerPort"), msg.PeerPort},
    };
    if (messaging::IsInternalTrigger(msg.Trigger))
        o.insert(QStringLiteral("internal"), true);
    return o;
}

std::optional<TQMXMessageStruc> MessageOfJson(const QJsonObject& object, char delimiter,
                                              QString& error)
{
    TQMXMessageStruc msg;
    // An absent or null key keeps the record's default; a wrong type sets error but reading goes
    // on, so a later bad key overwrites an earlier message.
    const auto text = [&](const char* key, QByteArray& into) {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return;
        const auto bytes = v.isString() ? BytesOfJson(v.toString()) : std::nullopt;
        if (!bytes)
            error = QStringLiteral("\"%1\" must be a text of bytes (U+0000..U+00FF)")
                        .arg(QLatin1String(key));
        else
            into = *bytes;
    };
    const auto number = [&](const char* key, auto& into) {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return;
        if (!v.isDouble())
            error = QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key));
        else
            into = static_cast<std::remove_reference_t<decltype(into)>>(v.toInteger());
    };
    text("trigger", msg.Trigger);
    text("sender", msg.SenderNetworkId);
    text("destination", msg.DestinationNetworkId);
    text("peerAddress", msg.PeerAddress);
    number("serial", msg.SerialNumber);
    number("messageSerial", msg.MessageSerial);
    number("flags", msg.Flags);
    number("priority", msg.Priority);
    number("remoteConnectionId", msg.RemoteConnectionId);
    number("peerPort", msg.PeerPort);
    const QJsonValue body = object.value(QStringLiteral("body"));
    // An absent body turns into an empty array below and so an empty message body; a null body is
    // not an array and is rejected.
    if (!body.isUndefined() && !body.isArray())
        error = QStringLiteral("\"body\" must be a list of part values");
    for (const QJsonValue v : body.toArray()) {
        const auto bytes = v.isString() ? BytesOfJson(v.toString()) : std::nullopt;
        if (!bytes) {
            error = QStringLiteral("every part value must be a text of bytes (U+0000..U+00FF)");
            break;
        }
        messaging::AppendBodyValue(msg.Body, *bytes, delimiter);
    }
    // The missing-trigger message is set only when no other error was found.
    if (error.isEmpty() && msg.Trigger.isEmpty())
        error = QStringLiteral("\"trigger\" is missing");
    if (!error.isEmpty())
        return std::nullopt;
    return msg;
}

QByteArray JsonLine(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace farbidder::wire
