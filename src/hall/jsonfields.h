#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

namespace farbidder::hall {

// Reads the members of one JSON object of a configuration file: each member has a type and a
// range, a missing member keeps the default already in place, and a member nobody reads is an
// error (a misspelt key must not silently become a default). Only the first problem is kept,
// named by the place in the file.
class TJsonFields {
public:
    TJsonFields(QJsonObject object, QString place, QString& error);

    void Text(const char* key, QString& out);
    // 8-bit text as it goes on the wire: refused when a character does not fit one byte.
    void Bytes(const char* key, QByteArray& out);
    void Whole(const char* key, int& out, int min, int max);
    void Number(const char* key, double& out, double min, double max);
    void Flag(const char* key, bool& out);
    // An empty list or object when the member is missing.
    QJsonArray List(const char* key);
    QJsonObject Object(const char* key);
    // Reports members that were never read; true when the object was sound.
    bool Finish();

    QString Place() const { return place_; }

private:
    const QJsonValue* Member(const char* key, bool (QJsonValue::*isType)() const,
                             const char* expected);
    void Fail(const QString& problem);

    QJsonObject object_;
    QString place_;
    QString& error_;
    QSet<QString> read_;
    QJsonValue value_;
};

} // namespace farbidder::hall
