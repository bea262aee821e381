/*
 * Turns the version items that ReadVersionItems finds in a program file into the texts the program
 * shows and sends. FileVersionText picks one text from a file, and ApplicationVersion packs such a
 * text into a single number. TQmx_VersionInfo_V100 keeps a file name set through SetEXEName. On
 * Read it copies the ten named items and a language name into its fixed array and list, in the
 * order of kItemNames. Find and LanguageName are the lookups that all of these share over one item
 * list.
 */
#include "support/versioninfo.h"

#include "support/versionitems.h"

#include <QFileInfo>
#include <QLocale>
#include <algorithm>

namespace farbidder::support {

using namespace Qt::StringLiterals;

namespace {

// The order matters: the version text is the first of these that a file has.
const std::array<QString, 10> kItemNames = {
    u"FileVersion"_s, u"FileDescription"_s, u"LegalCopyright"_s,  u"Comments"_s,
    u"CompanyName"_s, u"InternalName"_s,    u"LegalTrademarks"_s, u"OriginalFilename"_s,
    u"ProductName"_s, u"ProductVersion"_s};
// Key of the item that holds the language tag; it is not among kItemNames and only feeds
// LanguageName.
const QString kTranslation = u"Translation"_s;

// Linear search that returns the first item with that name; a duplicate name later in the list is
// never seen.
std::optional<QString> Find(const VersionItems& items, const QString& name)
{
    const auto it = std::find_if(items.begin(), items.end(),
                                 [&](const auto& item) { return item.first == name; });
    return it == items.end() ? std::nullopt : std::optional<QString>(it->second);
}

QString LanguageName(const VersionItems& items)
{
    const std::optional<QString> tag = Find(items, kTranslation);
    if (!tag)
        return {};
    const QLocale locale(*tag);
    return u"%1 (%2)"_s.arg(QLocale::languageToString(locale.language()),
                            QLocale::territoryToString(locale.territory()));
}

} // namespace

QString FileVersionText(const QString& programFile)
{
    const std::optional<VersionItems> items = ReadVersionItems(programFile);
    // No readable note gives "--" rather than empty text, which ApplicationVersion still packs to
    // 1010101.
    if (!items)
        return u"--"_s;
    for (const QString& name : kItemNames) {
        if (const std::optional<QString> value = Find(*items, name))
            return *value;
    }
    // The note was found but holds none of the ten names.
    return {};
}

int ApplicationVersion(const QString& fileVersionText)
{
    const QStringList pieces = fileVersionText.split(u'.');
    QString digits;
    // Always exactly four pieces: pieces after the fourth are ignored, and missing ones count as
    // 1.
    for (qsizetype i = 0; i < 4; ++i) {
        bool ok = false;
        const int n = i < pieces.size() ? pieces[i].toInt(&ok) : 0;
        // "%2.2d" pads to two digits but never cuts, so a piece of 100 or more adds three digits
        // and shifts the rest.
        digits += QString::asprintf("%2.2d", ok ? n : 1);
    }
    bool ok = false;
    const int version = digits.toInt(&ok);
    // Joined digits too long for an int fail toInt and give 10000000; for example, four pieces of
    // 100 make twelve digits.
    return ok ? version : 10000000;
}

void TQmx_VersionInfo_V100::SetEXEName(const QString& fileName)
{
    // An empty name makes a later Read find no file and leave the items as they were.
    exeName_ = QFileInfo::exists(fileName) ? fileName : QString();
}

void TQmx_VersionInfo_V100::Read()
{
    const std::optional<VersionItems> items = ReadVersionItems(exeName_);
    if (!items)
        return;
    // Cleared only once the file is known to have items, so a failed Read keeps the last good
    // values.
    allItems_.clear();
    for (const QString& name : kItemNames)
        allItems_.append(Find(*items, name).value_or(u"LEEG"_s));
    allItems_.append(LanguageName(*items));
    // allItems_ has eleven entries here (ten names plus the language), the size of items_, so the
    // copy fills it exactly.
    std::copy(allItems_.begin(), allItems_.end(), items_.begin());
}

} // namespace farbidder::support
