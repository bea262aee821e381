/*
 * Tests the parsers and formatters for the text the auction sends. It covers price bracket strings
 * made of "limit/step" pieces joined by '*', lot fields split on '#' and padded or cut to a fixed
 * count, next-lot and transaction records, and the formatting of cents, weights and type codes.
 * ValidEntries turns a bracket table into plain (limit, step) pairs so the tests can compare it
 * with a literal list.
 */
#include "engine/lotformats.h"
#include "engine/pricebrackets.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace farbidder::test {
namespace {

using namespace engine;

// Entries not marked valid are left out, so the result holds only the pieces the parser accepted,
// in table order.
QList<std::pair<int, int>> ValidEntries(const TPriceBrackets& brackets)
{
    QList<std::pair<int, int>> entries;
    for (const TPriceBracket& bracket : brackets) {
        if (bracket.valid)
            entries.append({bracket.limit, bracket.step});
    }
    return entries;
}

TEST(PriceBrackets, ParsesPiecesInOrderSkippingBadOnes)
{
    using Entries = QList<std::pair<int, int>>;
    const std::pair<const char*, Entries> cases[] = {
        {"500/5*1000/10", {{500, 5}, {1000, 10}}},
        {"500/5*1000/10*", {{500, 5}, {1000, 10}}},
        {"500/5*abc/7*1000/10", {{500, 5}, {1000, 10}}},
        {"500*600/*/7*700/7", {{700, 7}}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ValidEntries(ParsePriceBrackets(text)), expected) << text;
    // A step backwards is none: the piece is skipped and handed on to be reported.
    QByteArrayList refused;
    const auto refuse = [&](QByteArrayView piece) { refused << piece.toByteArray(); };
    // Only the pieces with a negative step, including the lowest int, reach the callback. "abc/-1"
    // is dropped silently because its limit does not parse.
    EXPECT_EQ(ValidEntries(ParsePriceBrackets("500/-2147483648*600/-5*abc/-1*1000/10", refuse)),
              (Entries{{1000, 10}}));
    EXPECT_EQ(refused, (QByteArrayList{"500/-2147483648", "600/-5"}));
}

TEST(PriceBrackets, KeepsAtMostTenEntries)
{
    QByteArray text;
    // Twelve pieces are built, 100/1 through 1200/12, each ending in '*'; only the first ten are
    // kept, so the last limit is 1000.
    for (int i = 1; i <= 12; ++i)
        text += QByteArray::number(i * 100) + '/' + QByteArray::number(i) + '*';
    const TPriceBrackets brackets = ParsePriceBrackets(text);
    EXPECT_EQ(ValidEntries(brackets).size(), 10);
    EXPECT_EQ(brackets.back().limit, 1000);
    // Price 1100 lies above every kept limit, so the fallback 99 is returned.
    EXPECT_EQ(StepForPrice(brackets, 1100, 99), 99);
}

TEST(LotFormats, FieldsArePaddedAndCutToTheirCount)
{
    // The empty field between "##" is kept, and the two missing fields are padded as empty.
    EXPECT_EQ(SplitFields("a##c", 5), (QList<QByteArray>{"a", "", "c", "", ""}));
    QByteArray many;
    // Field i holds the text of i, so the expected "25" shows which index PresentationDescription
    // is. The 40 fields are cut down to lotfield::Count.
    for (int i = 0; i < 40; ++i)
        many += QByteArray::number(i) + '#';
    const QList<QByteArray> fields = LotFields(many);
    ASSERT_EQ(fields.size(), lotfield::Count);
    EXPECT_EQ(fields[lotfield::PresentationDescription], "25");
    EXPECT_EQ(LotFields("").size(), lotfield::Count);
}

TEST(LotFormats, RecordsArePresentOnlyWhenSent)
{
    // The eighth field keeps its comma exactly as sent.
    const auto one = NextLotRecords("12#Boat#Cod#2#A#Fresh#4#20,5");
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0][7], "20,5");
    EXPECT_TRUE(NextLotRecords("").isEmpty());
    // Records are separated by '|', and each one is padded to TransactionFieldCount fields.
    const auto transactions = TransactionRecords("1#b|2#b|3#b|4#b");
    ASSERT_EQ(transactions.size(), TransactionRecordCount);
    EXPECT_EQ(transactions[2][0], "3");
    EXPECT_EQ(transactions[2].size(), TransactionFieldCount);
}

TEST(LotFormats, AmountsWeightsAndCodes)
{
    // Expectations use the current locale's decimal point, so they hold under any locale.
    const QString point = QLocale().decimalPoint();
    // The last two digits become the fraction: 1250 is shown as 12 and 50.
    EXPECT_EQ(CentsText("1250"), QStringLiteral("12") + point + QStringLiteral("50"));
    EXPECT_EQ(CentsText("123456789"), QStringLiteral("1234567") + point + QStringLiteral("89"));
    EXPECT_EQ(CentsText("abc"), QString());
    EXPECT_EQ(CentsText("inf"), QString());
    // Only amounts a price on the wire can be: anything wider would not fit any screen.
    EXPECT_EQ(CentsText("-2147483648"), QStringLiteral("-21474836") + point + QStringLiteral("48"));
    // This is one past the largest int, so it is refused, while the lowest int above is still
    // shown.
    EXPECT_EQ(CentsText("2147483648"), QString());
    EXPECT_EQ(CentsText("1e300"), QString());
    EXPECT_EQ(WeightText("20.5"), QStringLiteral("20") + point + QStringLiteral("5"));
    // Both '.' and ',' are accepted as the weight's separator.
    EXPECT_EQ(WeightText("20,5"), QStringLiteral("20") + point + QStringLiteral("5"));
    EXPECT_EQ(TypeCodeOf("42"), 42);
    // Text that is not entirely a number gives 0.
    EXPECT_EQ(TypeCodeOf("4x"), 0);
}

} // namespace
} // namespace farbidder::test
