#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <variant>

namespace farbidder::serverdata {

// The data types of parameters and result fields; the numbers are the type bytes on the wire.
enum class TFieldType : quint8 { Null = 0, String = 1, Integer = 2, Boolean = 3, Float = 4 };

QString FieldTypeName(TFieldType type);

// One typed value of a parameter or of a field of a result row. Text is 8-bit, one byte per
// character, as everywhere on the auction's wires. The readers convert between the types the
// way a dataset field does; a conversion that has no sound answer (a text that is no number)
// raises EAstaError instead of guessing. Null reads as "", 0, False and 0.0.
class TFieldValue {
public:
    TFieldValue() = default;
    static TFieldValue FromString(QByteArray text) { return TFieldValue(Data(std::move(text))); }
    static TFieldValue FromInteger(qint64 value) { return TFieldValue(Data(value)); }
    static TFieldValue FromBoolean(bool value) { return TFieldValue(Data(value)); }
    static TFieldValue FromFloat(double value) { return TFieldValue(Data(value)); }

    TFieldType Type() const { return static_cast<TFieldType>(data_.index()); }
    bool IsNull() const { return Type() == TFieldType::Null; }

    // The stored value of the matching type; only valid for that type.
    const QByteArray& RawString() const { return std::get<QByteArray>(data_); }
    qint64 RawInteger() const { return std::get<qint64>(data_); }
    bool RawBoolean() const { return std::get<bool>(data_); }
    double RawFloat() const { return std::get<double>(data_); }

    QString AsString() const;
    qint64 AsInteger() const;
    bool AsBoolean() const;
    double AsFloat() const;

    bool operator==(const TFieldValue&) const = default;

private:
    // The order of the alternatives is the order of TFieldType.
    using Data = std::variant<std::monostate, QByteArray, qint64, bool, double>;
    explicit TFieldValue(Data data) : data_(std::move(data)) {}

    Data data_;
};

} // namespace farbidder::serverdata
