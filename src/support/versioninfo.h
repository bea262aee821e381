#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace farbidder::support {

// The version text of a program file: its first version item of the ten below (normally the
// FileVersion), "--" when the file carries no version items at all.
QString FileVersionText(const QString& programFile);

// The version number sent at log-in: the version text cut at "." into four pieces, each written
// with at least two digits (a missing or non-numeric piece counts as 1), read as one number;
// "1.4.3.0" gives 1040300, "--" 1010101, and 10000000 when the joined digits are no number.
int ApplicationVersion(const QString& fileVersionText);

// Reads all version items of any program file of ours.
class TQmx_VersionInfo_V100 {
public:
    // Kept only when the file exists, else cleared.
    void SetEXEName(const QString& fileName);
    const QString& EXEName() const { return exeName_; }

    // Fills the items from EXEName; an item the file lacks reads "LEEG". A file without version
    // items leaves every item as it was.
    void Read();

    const QString& FileVersion() const { return items_[0]; }
    const QString& FileDescription() const { return items_[1]; }
    const QString& LegalCopyright() const { return items_[2]; }
    const QString& Comments() const { return items_[3]; }
    const QString& CompanyName() const { return items_[4]; }
    const QString& InternalName() const { return items_[5]; }
    const QString& LegalTrademarks() const { return items_[6]; }
    const QString& OriginalFilename() const { return items_[7]; }
    const QString& ProductName() const { return items_[8]; }
    const QString& ProductVersion() const { return items_[9]; }
    // The display name of the items' language, for example "French (France)".
    const QString& Language() const { return items_[10]; }
    const QStringList& AllItems() const { return allItems_; }

private:
    QString exeName_;
    std::array<QString, 11> items_;
    QStringList allItems_;
};

} // namespace farbidder::support
