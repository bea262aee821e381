/*
 * Checks and copies the members of one JSON object into variables the caller owns. Each typed
 * reader looks up its key through Member, which marks the key as read, tests its JSON type and
 * keeps a copy in value_. The reader then checks the range and writes the output only when every
 * check passes. Problems go through Fail into the caller's error string, which keeps only the
 * first one. Finish must come after all reads, since it flags every member that no reader asked
 * for.
 */
#include "hall/jsonfields.h"

#include <cmath>

namespace farbidder::hall {

using namespace Qt::StringLiterals;

TJsonFields::TJsonFields(QJsonObject object, QString place, QString& error)
    : object_(std::move(object)), place_(std::move(place)), error_(error)
{
}

void TJsonFields::Fail(const QString& problem)
{
    // Only the first problem is kept, so the message names the earliest fault and later ones are
    // dropped.
    if (error_.isEmpty())
        error_ = place_ + u": "_s + problem;
}

const QJsonValue* TJsonFields::Member(const char* key, bool (QJsonValue::*isType)() const,
                                      const char* expected)
{
    const QString name = QString::fromLatin1(key);
    // The key counts as read even when it is absent or has the wrong type, so Finish never calls
    // it unknown.
    read_.insert(name);
    const auto it = object_.constFind(name);
    if (it == object_.constEnd())
        return nullptr;
    // The pointer returned points at this copy, so it holds only until the next Member call.
    value_ = *it;
    if (!(value_.*isType)()) {
        Fail(u"'%1' must be %2"_s.arg(name, QString::fromLatin1(expected)));
        return nullptr;
    }
    return &value_;
}

void TJsonFields::Text(const char* key, QString& out)
{
    if (const QJsonValue* value = Member(key, &QJsonValue::isString, "a text"))
        out = value->toString();
}

void TJsonFields::Bytes(const char* key, QByteArray& out)
{
    QString text;
    if (!Member(key, &QJsonValue::isString, "a text"))
        return;
    text = value_.toString();
    for (const QChar c : text) {
        // A code point above 0xff has no Latin-1 byte. For example 'é' (0xe9) passes, while '€' is
        // refused and out keeps its old value.
        if (c.unicode() > 0xff) {
            Fail(u"'%1' holds '%2', which does not fit 8-bit text"_s.arg(QString::fromLatin1(key),
                                                                         c));
            return;
        }
    }
    out = text.toLatin1();
}

void TJsonFields::Whole(const char* key, int& out, int min, int max)
{
    const QJsonValue* value = Member(key, &QJsonValue::isDouble, "a whole number");
    if (!value)
        return;
    const double number = value->toDouble();
    // With min 1 and max 5, the value 3 gives out = 3, while 2.5 fails the floor test and 6 fails
    // the range test; out is left untouched on failure.
    if (number != std::floor(number) || number < min || number > max) {
        Fail(u"'%1' must be a whole number from %2 to %3"_s.arg(QString::fromLatin1(key))
                 .arg(min)
                 .arg(max));
        return;
    }
    out = static_cast<int>(number);
}

void TJsonFields::Number(const char* key, double& out, double min, double max)
{
    const QJsonValue* value = Member(key, &QJsonValue::isDouble, "a number");
    if (!value)
        return;
    if (value->toDouble() < min || value->toDouble() > max) {
        Fail(u"'%1' must lie from %2 to %3"_s.arg(QString::fromLatin1(key)).arg(min).arg(max));
        return;
    }
    out = value->toDouble();
}

void TJsonFields::Flag(const char* key, bool& out)
{
    if (const QJsonValue* value = Member(key, &QJsonValue::isBool, "true or false"))
        out = value->toBool();
}

QJsonArray TJsonFields::List(const char* key)
{
    const QJsonValue* value = Member(key, &QJsonValue::isArray, "a list");
    return value ? value->toArray() : QJsonArray();
}

QJsonObject TJsonFields::Object(const char* key)
{
    const QJsonValue* value = Member(key, &QJsonValue::isObject, "an object");
    return value ? value->toObject() : QJsonObject();
}

bool TJsonFields::Finish()
{
    for (auto it = object_.constBegin(); it != object_.constEnd(); ++it) {
        if (!read_.contains(it.key()))
            Fail(u"unknown key '%1'"_s.arg(it.key()));
    }
    return error_.isEmpty();
}

} // namespace farbidder::hall
