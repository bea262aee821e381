/*
 * Turns a list-page request into one compact JSON line and back, checking on the way in that each
 * of the four fields is present with the right JSON type.
 */
#include "client/listpagerequest.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace farbidder::app {

using namespace Qt::StringLiterals;

QByteArray TListPageRequest::ToLine() const
{
    const QJsonObject object{{u"title"_s, Title},
                             {u"address"_s, Address},
                             {u"addressBox"_s, AddressBoxEnabled},
                             {u"language"_s, Language}};
    // Compact output has no line breaks inside, so the appended line feed is the only one.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<TListPageRequest> TListPageRequest::FromLine(const QByteArray& line, QString& error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = u"not a list-page request: "_s + parseError.errorString();
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QJsonValue title = object.value(u"title"_s);
    const QJsonValue address = object.value(u"address"_s);
    const QJsonValue addressBox = object.value(u"addressBox"_s);
    const QJsonValue language = object.value(u"language"_s);
    // A line that parses but holds an array gives an empty object here, so every value is
    // undefined and this check rejects it too; extra members are ignored.
    if (!document.isObject() || !title.isString() || !address.isString() || !addressBox.isBool() ||
        !language.isDouble()) {
        error = u"a list-page request needs a title, an address, addressBox and language"_s;
        return std::nullopt;
    }
    return TListPageRequest{title.toString(), address.toString(), addressBox.toBool(),
                            language.toInt()};
}

} // namespace farbidder::app
