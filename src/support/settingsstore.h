#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>
#include <stdexcept>
#include <utility>

namespace farbidder::support {

// A settings key could not be written, or a value of a type the store cannot keep was offered.
class ERegistryError : public std::runtime_error {
public:
    explicit ERegistryError(const QString& message);
};

// Where the per-user settings store lives: $XDG_CONFIG_HOME/farbidder/registry, by default
// ~/.config/farbidder/registry.
QString SettingsStoreRoot();

// One key of the per-user settings store, opened from a path such as
// "HKEY_CURRENT_USER\Software\Korvane\KESTA\Farbidder". Every key is a folder below the store
// root (the root name first, the current user's when the path names none) and keeps its values
// in a JSON file beside its sub-keys, <key>.json, each value with its type:
//     { "LANGUAGE": { "type": "integer", "value": 1 }, "LAN_BUYER": { "type": "string", ... } }
// Types: "string", "integer" (32-bit; booleans are stored as 0/1), "float", "datetime"
// (ISO 8601 text). Value names compare without regard to case, as the registry's do.
class TInstellingen {
public:
    explicit TInstellingen(const QString& keyPath, const QString& storeRoot = SettingsStoreRoot());

    // False when the path was empty or a part of it could not be opened or created; such a key
    // reads nothing and refuses writes.
    bool IsOpen() const { return !file_.isEmpty(); }
    QString FileName() const { return file_; }

    // Set when the key's file was no JSON object at all: the file is then kept aside under
    // another name, the key starts empty, and this tells where the old file went.
    QString Problem() const { return problem_; }

    // The stored value as QString, int, double or QDateTime; a null QVariant when missing or
    // unreadable.
    QVariant Read(const QString& name) const;
    // The stored text of a value that is there but cannot be read (a type that is not known, a
    // value of another type, a fractional integer); empty when there is none. Such a value is
    // kept as it is until it is written.
    QString UnreadableText(const QString& name) const;

    // Stores the value with the type that fits it; throws ERegistryError for other types and
    // when the key's file cannot be written.
    void Write(const QString& name, const QVariant& value);
    // Stores every value in one replacement of the key's file: all of them or, when one has a
    // type that cannot be stored or the file cannot be written (ERegistryError), none.
    using NamedValue = std::pair<QString, QVariant>;
    void WriteAll(const QList<NamedValue>& values);

private:
    void Load();

    QString file_;
    QString problem_;
    QJsonObject values_;
};

} // namespace farbidder::support
