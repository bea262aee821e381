/*
 * Splits a query string into names in lower case and decoded values, and finds the page name
 * requested, directly or nested inside To.
 */
#include "hall/listquery.h"

#include <QStringDecoder>

namespace farbidder::hall {

namespace {

QString Decoded(QByteArrayView text)
{
    // '+' becomes a space before percent-decoding, so '%2B' still gives a plus. Bytes that are not
    // valid UTF-8, such as a lone '%E9', are read as Latin-1.
    const QByteArray bytes = QByteArray::fromPercentEncoding(text.toByteArray().replace('+', ' '));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : decoded;
}

} // namespace

TListQuery TListQuery::Parse(QByteArrayView query)
{
    TListQuery parsed;
    for (const QByteArray& pair : query.toByteArray().split('&')) {
        const qsizetype equals = pair.indexOf('=');
        const QByteArray name = (equals < 0 ? pair : pair.first(equals)).toLower();
        // The first occurrence of a name wins and later duplicates are ignored; a pair without '='
        // gets an empty value.
        if (!name.isEmpty() && !parsed.values_.contains(name))
            parsed.values_.insert(
                name,
                Decoded(equals < 0 ? QByteArrayView() : QByteArrayView(pair).sliced(equals + 1)));
    }
    return parsed;
}

QString TListQuery::Page() const
{
    const QString to = Value("to");
    const qsizetype at = to.indexOf(QLatin1String("url="), 0, Qt::CaseInsensitive);
    if (at >= 0)
        return to.mid(at + 4).section(u'&', 0, 0);
    return Value("url");
}

} // namespace farbidder::hall
