#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace farbidder::engine {

// The text records that the gateway sends inside message parts: "#" between fields, "|"
// between records. The counts are upper bounds: missing trailing fields are empty and surplus
// fields or records are dropped, so no sender can make a reader fail.

// Every piece between separators, empty pieces included; an empty text gives one empty piece.
QList<QByteArrayView> SplitText(QByteArrayView text, char separator);

// Exactly `count` fields of one record.
QList<QByteArray> SplitFields(QByteArrayView record, qsizetype count);

// The records present (at most `maxRecords`), each with exactly `fieldCount` fields. An empty
// text holds no record.
QList<QList<QByteArray>> SplitRecords(QByteArrayView text, qsizetype maxRecords,
                                      qsizetype fieldCount);

namespace lotfield {
constexpr qsizetype Count = 26;
constexpr qsizetype Auction = 0;
constexpr qsizetype SaleNumber = 3;
constexpr qsizetype LotNumber = 4;
constexpr qsizetype Boat = 5;
constexpr qsizetype MinimumPrice = 7;
constexpr qsizetype Price = 8;
constexpr qsizetype Species = 9;
constexpr qsizetype Size = 10;
constexpr qsizetype Presentation = 12;
constexpr qsizetype Weight = 13;
constexpr qsizetype Boxes = 14;
constexpr qsizetype SpeciesCode = 15;
constexpr qsizetype TypeCode = 16;
constexpr qsizetype Quality = 18;
constexpr qsizetype Information = 22;
constexpr qsizetype SizeDescription = 24;
constexpr qsizetype PresentationDescription = 25;
} // namespace lotfield

// Next lots: up to three records of lot number, boat, species, size, quality, presentation,
// boxes, weight; the first is the next lot.
constexpr qsizetype NextLotRecordCount = 3;
constexpr qsizetype NextLotFieldCount = 8;
// Transactions: up to three records of the next-lot fields plus buyer and price; the first is
// the most recent.
constexpr qsizetype TransactionRecordCount = 3;
constexpr qsizetype TransactionFieldCount = 10;

inline QList<QByteArray> LotFields(QByteArrayView lotData)
{
    return SplitFields(lotData, lotfield::Count);
}
inline QList<QList<QByteArray>> NextLotRecords(QByteArrayView nextLotData)
{
    return SplitRecords(nextLotData, NextLotRecordCount, NextLotFieldCount);
}
inline QList<QList<QByteArray>> TransactionRecords(QByteArrayView transData)
{
    return SplitRecords(transData, TransactionRecordCount, TransactionFieldCount);
}

// An amount in cents as units with two decimals and the local decimal separator ("12.50"),
// empty when the field is not a number or wider than a 32-bit price.
QString CentsText(QByteArrayView field);
// A weight with "." and "," both shown as the local decimal separator.
QString WeightText(QByteArrayView field);
// The lot's type code; 0 when the field is not an integer.
int TypeCodeOf(QByteArrayView field);

} // namespace farbidder::engine
