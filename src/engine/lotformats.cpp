/*
 * Cuts the gateway's '#' and '|' texts into pieces, fixed-size field lists and bounded record
 * lists, and turns single fields into display text. SplitText returns only views into its input;
 * SplitFields copies them, so the fields outlive the message buffer, and SplitRecords builds on
 * both.
 */
#include "engine/lotformats.h"

#include <QLocale>
#include <limits>

namespace farbidder::engine {

QList<QByteArrayView> SplitText(QByteArrayView text, char separator)
{
    QList<QByteArrayView> pieces;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(separator, from);
        if (at < 0) {
            // The last piece runs to the end of the text, so "a##b" gives "a", "", "b", and a
            // trailing separator gives a final empty piece.
            pieces.append(text.sliced(from));
            return pieces;
        }
        pieces.append(text.sliced(from, at - from));
        from = at + 1;
    }
}

QList<QByteArray> SplitFields(QByteArrayView record, qsizetype count)
{
    QList<QByteArray> fields;
    fields.reserve(count);
    for (const QByteArrayView field : SplitText(record, '#')) {
        if (fields.size() == count)
            break;
        fields.append(field.toByteArray());
    }
    // Pads with empty fields: "1#2" with a count of 4 gives "1", "2", "", "".
    fields.resize(count);
    return fields;
}

QList<QList<QByteArray>> SplitRecords(QByteArrayView text, qsizetype maxRecords,
                                      qsizetype fieldCount)
{
    QList<QList<QByteArray>> records;
    // SplitText turns an empty text into one empty piece, which would otherwise become a record of
    // empty fields.
    if (text.isEmpty())
        return records;
    for (const QByteArrayView record : SplitText(text, '|')) {
        if (records.size() == maxRecords)
            break;
        records.append(SplitFields(record, fieldCount));
    }
    return records;
}

QString CentsText(QByteArrayView field)
{
    bool ok = false;
    const double cents = QString::fromLatin1(field).trimmed().toDouble(&ok);
    // Only an amount a price on the wire can be: a wider one would be cut on any screen.
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    // The range test is negated so that a NaN fails it too.
    if (!ok || !(cents >= lowest && cents <= highest))
        return {};
    QLocale locale;
    // No grouping: 123456 cents shows as "1234.56", with no thousands separator.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(cents / 100.0, 'f', 2);
}

QString WeightText(QByteArrayView field)
{
    const QString separator = QLocale().decimalPoint();
    QString text = QString::fromLatin1(field);
    text.replace(u'.', separator);
    text.replace(u',', separator);
    return text;
}

int TypeCodeOf(QByteArrayView field)
{
    bool ok = false;
    const int code = field.toInt(&ok);
    return ok ? code : 0;
}

} // namespace farbidder::engine
