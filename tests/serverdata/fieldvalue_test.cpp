/*
 * Checks how one TFieldValue, made from a string, integer, boolean or float (or left empty), reads
 * back as each of the four types. It also checks which readings must throw EAstaError instead of
 * guessing. Text is taken byte for byte, and floats that no qint64 can hold refuse to become
 * integers.
 */
#include "serverdata/servererror.h"
#include "serverdata/fieldvalue.h"

#include <gtest/gtest.h>

namespace farbidder::serverdata {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(FieldValue, ReadsEveryTypeAsEveryType)
{
    // Each row gives one value and what it must read as in each type; a default value reads as
    // empty text, zero and false.
    const struct {
        TFieldValue value;
        QString text;
        qint64 integer;
        bool boolean;
        double real;
    } cases[] = {
        {TFieldValue(), u""_s, 0, false, 0.0},
        {TFieldValue::FromString(" 12 "), u" 12 "_s, 12, false, 12.0},
        {TFieldValue::FromString("True"), u"True"_s, -1, true, -1.0},
        {TFieldValue::FromString("0"), u"0"_s, 0, false, 0.0},
        {TFieldValue::FromInteger(-3), u"-3"_s, -3, true, -3.0},
        {TFieldValue::FromBoolean(true), u"True"_s, 1, true, 1.0},
        {TFieldValue::FromFloat(2.5), u"2.5"_s, 3, true, 2.5},
        {TFieldValue::FromFloat(0.01), u"0.01"_s, 0, true, 0.01},
    };
    for (const auto& c : cases) {
        // The row's text is streamed into every expectation so a failure names its row.
        const std::string name = c.text.toStdString();
        EXPECT_EQ(c.value.AsString(), c.text) << name;
        // -1 marks conversions that must fail rather than guess.
        if (c.integer == -1) {
            EXPECT_THROW(c.value.AsInteger(), EAstaError) << name;
            EXPECT_THROW(c.value.AsFloat(), EAstaError) << name;
        } else {
            // FromFloat(2.5) expects 3 and FromFloat(0.01) expects 0, so a float becomes an
            // integer by rounding, not by cutting off.
            EXPECT_EQ(c.value.AsInteger(), c.integer) << name;
            EXPECT_DOUBLE_EQ(c.value.AsFloat(), c.real) << name;
        }
        // A string whose integer reading is above 1, such as " 12 ", must refuse to be a boolean,
        // while "0" reads as false.
        if (c.value.Type() == TFieldType::String && c.integer > 1)
            EXPECT_THROW(c.value.AsBoolean(), EAstaError) << name;
        else
            EXPECT_EQ(c.value.AsBoolean(), c.boolean) << name;
    }
}

TEST(FieldValue, TextIsEightBitWithoutConversion)
{
    // Each byte becomes the character of the same code, so 0xE9 reads back as U+00E9.
    EXPECT_EQ(TFieldValue::FromString("\xE9t\xE9").AsString(), u"\u00e9t\u00e9"_s);
}

TEST(FieldValue, FloatsOutsideTheIntegerRangeDoNotConvert)
{
    // 1e300 lies far beyond qint64, and NaN has no integer at all; both must throw.
    EXPECT_THROW(TFieldValue::FromFloat(1e300).AsInteger(), EAstaError);
    EXPECT_THROW(TFieldValue::FromFloat(std::nan("")).AsInteger(), EAstaError);
}

} // namespace
} // namespace farbidder::serverdata
