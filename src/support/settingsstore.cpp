/*
 * Keeps settings keys as JSON files in a folder tree below a store root, one file per key, with
 * registry-style paths. The constructor turns the path into a folder and file name, creates the
 * folder, and loads the file through Load. Read and UnreadableText check each value lazily, so one
 * bad entry never hides the others. Writes build a changed copy of the values, replace the whole
 * file in one commit, and only then update the copy in memory.
 */
#include "support/settingsstore.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace farbidder::support {

using namespace Qt::StringLiterals;

namespace {

constexpr std::array<QStringView, 7> kRootNames = {
    u"HKEY_CLASSES_ROOT",     u"HKEY_CURRENT_USER",   u"HKEY_LOCAL_MACHINE", u"HKEY_USERS",
    u"HKEY_PERFORMANCE_DATA", u"HKEY_CURRENT_CONFIG", u"HKEY_DYN_DATA"};
const QString kDefaultRoot = u"HKEY_CURRENT_USER"_s;

const QString kType = u"type"_s;
const QString kValue = u"value"_s;
const QString kString = u"string"_s;
const QString kInteger = u"integer"_s;
const QString kFloat = u"float"_s;
const QString kDateTime = u"datetime"_s;

// The value must have no fraction and must fit a 32-bit int, so 3.5 and 2147483648 are both
// refused.
bool IsIntegral(double d)
{
    return std::trunc(d) == d && d >= std::numeric_limits<qint32>::min() &&
           d <= std::numeric_limits<qint32>::max();
}

// The stored form of a value, or nothing when a value of this type cannot be kept.
std::optional<QJsonObject> Encode(const QVariant& value)
{
    auto typed = [](const QString& type, const QJsonValue& v) {
        return QJsonObject{{kType, type}, {kValue, v}};
    };
    // Types not listed here, such as 64-bit or unsigned int, give nothing, and WriteAll then
    // throws.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return typed(kInteger, value.toInt());
    case QMetaType::Bool:
        return typed(kInteger, value.toBool() ? 1 : 0);
    case QMetaType::Float:
    case QMetaType::Double:
        return typed(kFloat, value.toDouble());
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return typed(kDateTime, value.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QString:
        return typed(kString, value.toString());
    default:
        return std::nullopt;
    }
}

QVariant Decode(const QJsonObject& entry)
{
    const QString type = entry.value(kType).toString();
    const QJsonValue v = entry.value(kValue);
    if (type == kString)
        return v.toString();
    if (type == kInteger)
        return static_cast<int>(v.toDouble());
    if (type == kFloat)
        return v.toDouble();
    // Read calls this only after IsWellFormed, so any type not matched above is a datetime here.
    return QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
}

bool IsWellFormed(const QJsonValue& entryValue)
{
    if (!entryValue.isObject())
        return false;
    const QJsonObject entry = entryValue.toObject();
    const QString type = entry.value(kType).toString();
    const QJsonValue v = entry.value(kValue);
    if (type == kString)
        return v.isString();
    // JSON keeps every number as a double, so an "integer" is accepted only when that double is
    // whole and in int range.
    if (type == kInteger)
        return v.isDouble() && IsIntegral(v.toDouble());
    if (type == kFloat)
        return v.isDouble();
    if (type == kDateTime)
        return QDateTime::fromString(v.toString(), Qt::ISODateWithMs).isValid();
    return false;
}

// The reason the file's text is no store of values, or nothing when it is one. A single value
// that cannot be read spoils only itself (Read gives nothing for it).
std::optional<QString> Validate(const QByteArray& text, QJsonObject& values)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // An example of the reason returned is the parser's message followed by " at offset 12".
    if (error.error != QJsonParseError::NoError)
        return error.errorString() + u" at offset "_s + QString::number(error.offset);
    if (!document.isObject())
        return u"the file holds no JSON object"_s;
    values = document.object();
    return std::nullopt;
}

// Value names compare without regard to case; the name as stored, or empty.
QString StoredName(const QJsonObject& values, const QString& name)
{
    // This is a linear scan. If a file holds names that differ only in case, the first in
    // QJsonObject key order wins.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return {};
}

// Compact JSON of any value, a bare text or number included.
QString JsonText(const QJsonValue& value)
{
    // QJsonDocument holds only arrays or objects, so a bare value is wrapped in an array and the
    // brackets are cut off. For example, "abc" becomes ["abc"] and then "abc".
    const QByteArray inArray = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(inArray.sliced(1, inArray.size() - 2));
}

// The key's folder parts below the store root, or nothing for an empty or unsafe path.
std::optional<QStringList> KeyParts(const QString& keyPath)
{
    QStringList parts = keyPath.split(u'\\', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    // The root name must match exactly. "Software\X" becomes HKEY_CURRENT_USER/Software/X, but
    // "hkey_current_user\X" becomes HKEY_CURRENT_USER/hkey_current_user/X.
    if (std::find(kRootNames.begin(), kRootNames.end(), parts.first()) == kRootNames.end())
        parts.prepend(kDefaultRoot);
    for (const QString& part : parts) {
        // These parts are refused so that the key path cannot lead out of the store root.
        if (part == u"."_s || part == u".."_s || part.contains(u'/'))
            return std::nullopt;
    }
    return parts;
}

} // namespace

ERegistryError::ERegistryError(const QString& message) : std::runtime_error(message.toStdString())
{
}

QString SettingsStoreRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/farbidder/registry"_s;
}

TInstellingen::TInstellingen(const QString& keyPath, const QString& storeRoot)
{
    const std::optional<QStringList> parts = KeyParts(keyPath);
    if (!parts)
        return;
    // A key is created when missing; a part that cannot be made leaves the key closed rather
    // than using one of its parents in its place.
    const QString folder = storeRoot + u'/' + parts->mid(0, parts->size() - 1).join(u'/');
    if (!QDir().mkpath(folder))
        return;
    // For "HKEY_CURRENT_USER\Software\A", the file is <root>/HKEY_CURRENT_USER/Software/A.json.
    file_ = folder + u'/' + parts->last() + u".json"_s;
    Load();
}

void TInstellingen::Load()
{
    QFile file(file_);
    // A key whose file does not exist yet is open and empty; the file is created by the first
    // write.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        problem_ = u"Settings file %1 could not be read: %2"_s.arg(file_, file.errorString());
        // Clearing the file name closes the key, so a later write cannot overwrite a file whose
        // values were never read.
        file_.clear();
        return;
    }
    const std::optional<QString> fault = Validate(file.readAll(), values_);
    file.close();
    if (!fault)
        return;
    values_ = {};
    // The time stamp to the second keeps each set-aside copy under its own name.
    const QString aside =
        file_ + u".unreadable-"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-hhmmss"_s);
    if (QFile::rename(file_, aside)) {
        problem_ = u"Settings file %1 was unreadable (%2); it was kept as %3 and the defaults "
                   u"are used."_s.arg(file_, *fault, aside);
    } else {
        problem_ = u"Settings file %1 is unreadable (%2) and could not be set aside; it is left "
                   u"untouched."_s.arg(file_, *fault);
        // The key is closed here because a write would otherwise replace the unread file with only
        // the new values.
        file_.clear();
    }
    qWarning().noquote() << problem_;
}

QVariant TInstellingen::Read(const QString& name) const
{
    const QString stored = StoredName(values_, name);
    if (stored.isEmpty() || !IsWellFormed(values_.value(stored)))
        return {};
    return Decode(values_.value(stored).toObject());
}

QString TInstellingen::UnreadableText(const QString& name) const
{
    const QString stored = StoredName(values_, name);
    if (stored.isEmpty() || IsWellFormed(values_.value(stored)))
        return {};
    return JsonText(values_.value(stored));
}

void TInstellingen::Write(const QString& name, const QVariant& value)
{
    WriteAll({{name, value}});
}

void TInstellingen::WriteAll(const QList<NamedValue>& values)
{
    QJsonObject updated = values_;
    QStringList names;
    for (const auto& [name, value] : values) {
        const std::optional<QJsonObject> entry = Encode(value);
        // Every value is encoded before the file is touched, so a bad type throws with nothing
        // changed, even on a closed key.
        if (!entry)
            throw ERegistryError(u"This DataType can not be stored in the registry"_s);
        // The old entry is dropped first, so the new spelling of the name replaces the old one and
        // no case duplicate is left.
        if (const QString stored = StoredName(updated, name); !stored.isEmpty())
            updated.remove(stored);
        updated.insert(name, *entry);
        names << name;
    }
    if (!IsOpen())
        throw ERegistryError(
            u"The settings key is not open; %1 was not written"_s.arg(names.join(u", "_s)));

    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed write
    // leaves the old file whole.
    QSaveFile file(file_);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(updated).toJson()) < 0 ||
        !file.commit())
        throw ERegistryError(
            u"Settings file %1 could not be written: %2"_s.arg(file_, file.errorString()));
    // Memory is updated only after the commit, so after a throw Read still matches the file on
    // disk.
    values_ = std::move(updated);
}

} // namespace farbidder::support
