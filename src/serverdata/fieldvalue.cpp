/*
 * Converts a typed field value into each of the four reader types. Each As reader switches on the
 * stored type. Strings become numbers through Parse, which trims the bytes and reports text that
 * is not a number through NotA as an EAstaError. Null converts to an empty value of the requested
 * type, and the returns after each switch keep every path returning.
 */
#include "serverdata/fieldvalue.h"

#include "serverdata/servererror.h"

#include <cmath>
#include <limits>

namespace farbidder::serverdata {

using namespace Qt::Literals::StringLiterals;

namespace {

EAstaError NotA(const QString& what, const QString& text)
{
    // This builds the error without throwing it, so callers write throw NotA(...). The message
    // quotes the offending text.
    return EAstaError(u"'%1' is not a valid %2"_s.arg(text, what));
}

// A number written in a string value, or EAstaError.
template <typename ToNumber>
auto Parse(const TFieldValue& value, ToNumber toNumber, const QString& what)
{
    bool ok = false;
    // Trimming lets " 42 " parse as 42; the error message shows the untrimmed text through
    // AsString.
    const auto number = toNumber(value.RawString().trimmed(), &ok);
    if (!ok)
        throw NotA(what, value.AsString());
    return number;
}

} // namespace

QString FieldTypeName(TFieldType type)
{
    switch (type) {
    case TFieldType::Null:
        return u"null"_s;
    case TFieldType::String:
        return u"string"_s;
    case TFieldType::Integer:
        return u"integer"_s;
    case TFieldType::Boolean:
        return u"boolean"_s;
    case TFieldType::Float:
        return u"float"_s;
    }
    // A type byte outside the enum, such as 7, is named "type 7".
    return u"type %1"_s.arg(static_cast<int>(type));
}

QString TFieldValue::AsString() const
{
    switch (Type()) {
    case TFieldType::Null:
        return {};
    case TFieldType::String:
        // Latin-1 maps each byte to one character, matching the 8-bit text of the wire.
        return QString::fromLatin1(RawString());
    case TFieldType::Integer:
        return QString::number(RawInteger());
    case TFieldType::Boolean:
        return RawBoolean() ? u"True"_s : u"False"_s;
    case TFieldType::Float:
        // max_digits10 (17 for double) gives text that reads back to the same double; for example,
        // 0.1 becomes 0.10000000000000001.
        return QString::number(RawFloat(), 'g', std::numeric_limits<double>::max_digits10);
    }
    return {};
}

qint64 TFieldValue::AsInteger() const
{
    switch (Type()) {
    case TFieldType::Null:
        return 0;
    case TFieldType::String:
        return Parse(
            *this, [](const QByteArray& text, bool* ok) { return text.toLongLong(ok); },
            u"integer"_s);
    case TFieldType::Integer:
        return RawInteger();
    case TFieldType::Boolean:
        return RawBoolean() ? 1 : 0;
    case TFieldType::Float: {
        // std::round rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3. The
        // negated test also rejects NaN, because every comparison with NaN is false.
        const double rounded = std::round(RawFloat());
        // 2^63 itself is not representable as qint64, hence the strict upper bound.
        if (!(rounded >= -0x1p63 && rounded < 0x1p63))
            throw NotA(u"integer"_s, AsString());
        return static_cast<qint64>(rounded);
    }
    }
    return 0;
}

bool TFieldValue::AsBoolean() const
{
    switch (Type()) {
    case TFieldType::Null:
        return false;
    case TFieldType::String: {
        // The match is case-insensitive and ignores surrounding spaces, so " TRUE " reads true,
        // while "yes" raises EAstaError.
        const QByteArray text = RawString().trimmed().toLower();
        if (text == "true" || text == "1")
            return true;
        if (text == "false" || text == "0")
            return false;
        throw NotA(u"boolean"_s, AsString());
    }
    case TFieldType::Integer:
        return RawInteger() != 0;
    case TFieldType::Boolean:
        return RawBoolean();
    case TFieldType::Float:
        return RawFloat() != 0.0;
    }
    return false;
}

double TFieldValue::AsFloat() const
{
    switch (Type()) {
    case TFieldType::Null:
        return 0.0;
    case TFieldType::String:
        return Parse(
            *this, [](const QByteArray& text, bool* ok) { return text.toDouble(ok); },
            u"floating point value"_s);
    case TFieldType::Integer:
        // Integers beyond 2^53 may not convert exactly to double.
        return static_cast<double>(RawInteger());
    case TFieldType::Boolean:
        return RawBoolean() ? 1.0 : 0.0;
    case TFieldType::Float:
        return RawFloat();
    }
    return 0.0;
}

} // namespace farbidder::serverdata
