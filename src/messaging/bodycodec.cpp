/*
 * Encodes and decodes message bodies as values each closed by the delimiter, with a delimiter
 * inside a value written as the pair DLE and wire::DelimiterEscape. Encoding goes through
 * AppendBodyValue for every value. Decoding cuts tokens off the front of a view with TakeToken and
 * undoes escapes with Unescape. The log helpers build on both: HideValues splits, masks positions
 * and re-encodes, and BodyForLog takes those positions from the definition's secret parts.
 */
#include "messaging/bodycodec.h"

#include <QByteArrayList>
#include <algorithm>
#include <cstring>

namespace farbidder::messaging {

namespace {

// QByteArrayView::indexOf(char) runs Qt's general substring search, whose set-up costs more than
// the scan of a short token; a status message is cut into 21 of them on every receipt.
qsizetype IndexOf(QByteArrayView bytes, char c)
{
    // memchr is never reached with an empty view; an empty view has no delimiter.
    if (bytes.isEmpty())
        return -1;
    const void* at = std::memchr(bytes.data(), c, static_cast<size_t>(bytes.size()));
    return at ? static_cast<const char*>(at) - bytes.data() : -1;
}

// Takes the next token off the front of `rest`, up to the delimiter (all of it without one).
QByteArrayView TakeToken(QByteArrayView& rest, char delimiter)
{
    const qsizetype at = IndexOf(rest, delimiter);
    if (at < 0) {
        const QByteArrayView token = rest;
        rest = {};
        return token;
    }
    const QByteArrayView token = rest.first(at);
    // Steps past the delimiter, so "a;b;" gives "a" then "b" and leaves nothing behind, while
    // "a;;b" gives "a", an empty value, then "b".
    rest = rest.sliced(at + 1);
    return token;
}

bool HasEscape(QByteArrayView token)
{
    return IndexOf(token, wire::DLE) >= 0;
}

QByteArray Unescape(QByteArrayView token, char delimiter)
{
    QByteArray out;
    out.reserve(token.size());
    for (qsizetype i = 0; i < token.size(); ++i) {
        // A DLE that is last, or is followed by anything but the escape byte, is copied unchanged.
        if (token[i] == wire::DLE && i + 1 < token.size() &&
            token[i + 1] == wire::DelimiterEscape) {
            out += delimiter;
            ++i;
        } else {
            out += token[i];
        }
    }
    return out;
}

} // namespace

void AppendBodyValue(QByteArray& body, QByteArrayView value, char delimiter)
{
    // A value without the delimiter is appended whole, with no per-byte copy.
    if (IndexOf(value, delimiter) < 0) {
        body += value;
    } else {
        for (const char c : value) {
            if (c == delimiter) {
                body += wire::DLE;
                body += wire::DelimiterEscape;
            } else {
                body += c;
            }
        }
    }
    body += delimiter;
}

QByteArray EncodeBody(const TQMXMessagePartsCollection& parts, char delimiter)
{
    QByteArray body;
    for (const auto& part : parts)
        AppendBodyValue(body, part->Value, delimiter);
    return body;
}

QByteArrayList SplitBody(QByteArrayView body, char delimiter)
{
    QList<QByteArray> values;
    // An empty body gives an empty list, and a trailing empty value after the final delimiter is
    // never produced.
    while (!body.isEmpty())
        values.append(Unescape(TakeToken(body, delimiter), delimiter));
    return values;
}

void DecodeBodyInto(TQMXMessagePartsCollection& parts, QByteArrayView body, char delimiter)
{
    // Escaped delimiters are rare: one scan of the body spares a scan of every token.
    const bool escaped = HasEscape(body);
    for (const auto& part : parts) {
        const QByteArrayView token = TakeToken(body, delimiter);
        if (escaped && HasEscape(token))
            part->Value = Unescape(token, delimiter);
        else
            part->AssignValue(token);
        // An empty body still gives the first part an empty value before the loop stops; "a;"
        // fills only the first part, while "a;;" also sets the second to empty.
        if (body.isEmpty())
            break;
    }
}

QByteArray FillUserLevelTemplate(const TQMXMessagesCollectionItem& message)
{
    QByteArray line;
    // The text between markers is looked up as a part name: with part Lot = 12, "Lot #Lot# sold"
    // gives "Lot 12 sold"; a piece that names no part is copied without its "#".
    for (const QByteArray& piece : message.UserLevelLogMessage().split('#')) {
        const auto* part = message.messageparts.FindPart(piece);
        line += !part ? piece : part->IsSecret ? QByteArray(kHiddenValue) : part->Value;
    }
    return line;
}

bool HasSecretParts(const TQMXMessagesCollectionItem& message)
{
    return std::any_of(message.messageparts.begin(), message.messageparts.end(),
                       [](const auto& part) { return part->IsSecret; });
}

QByteArray HideValues(QByteArrayView body, char delimiter,
                      const std::function<bool(qsizetype position)>& isSecret)
{
    // Splitting then re-encoding normalises the body: "a;b" comes back as "a;b;", with every value
    // closed by the delimiter.
    QByteArrayList values = SplitBody(body, delimiter);
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (isSecret(i))
            values[i] = kHiddenValue;
    }
    QByteArray hidden;
    for (const QByteArray& value : values)
        AppendBodyValue(hidden, value, delimiter);
    return hidden;
}

QByteArray BodyForLog(const TQMXMessagesCollectionItem& message, QByteArrayView body,
                      char delimiter)
{
    const auto& parts = message.messageparts;
    return HideValues(body, delimiter, [&parts](qsizetype i) {
        // Positions past the definition's last part are never hidden.
        return i < parts.Count() && parts.begin()[i]->IsSecret;
    });
}

} // namespace farbidder::messaging
