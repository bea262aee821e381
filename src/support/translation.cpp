/*
 * Translates through a flat word table that holds one row per key. The key is in the first cell,
 * followed by one cell per language. TWordRows walks those rows for one language column, and
 * TBaseMultiLang looks keys up or walks all rows to apply a language. The hooks for font, caption
 * and components do nothing here unless they are overridden.
 */
#include "support/translation.h"

namespace farbidder::support {

using namespace Qt::StringLiterals;

namespace {

const QString kContinuation = u"\""_s;
const QString kHint = u"\".hint"_s;
const QString kFormCaption = u"%Form%"_s;

} // namespace

TWordRows::TWordRows(const QStringList& words, int languages, int column, int defaultColumn)
    : words_(words), width_(languages + 1), column_(column), defaultColumn_(defaultColumn)
{
}

bool TWordRows::AtEnd() const
{
    // A short last row still counts as a row, because only its start has to lie inside the list.
    return row_ * width_ >= words_.size();
}

QString TWordRows::Cell(qsizetype row, int column) const
{
    const qsizetype at = row * width_ + column;
    return at < words_.size() ? words_[at] : QString();
}

QString TWordRows::Key() const
{
    return Cell(row_, 0);
}

bool TWordRows::AtContinuation() const
{
    return !AtEnd() && Key() == kContinuation;
}

bool TWordRows::AtHint() const
{
    return !AtEnd() && Key().compare(kHint, Qt::CaseInsensitive) == 0;
}

QString TWordRows::TakeText()
{
    // The language column is shifted by one past the key. For example, with 2 languages, words
    // {"Cancel","","Annuleren"}, column 0 and default column 1, the empty cell gives way to
    // "Annuleren".
    QString text = Cell(row_, column_ + 1);
    if (text.isEmpty() && defaultColumn_ >= 0)
        text = Cell(row_, defaultColumn_ + 1);
    ++row_;
    return text;
}

const QString TBaseMultiLang::RefusalText =
    u"Value must not be higher than\rnumber of available languages."_s;

QString TBaseMultiLang::Lookup(const QString& key, int column) const
{
    // An out-of-range column uses the active language instead of failing.
    if (column < 0 || column >= Languages)
        column = activeLanguage_;
    TWordRows rows(Words, Languages, column, DefaultColumn());
    for (; !rows.AtEnd(); rows.Skip()) {
        if (rows.Key().compare(key, Qt::CaseInsensitive) == 0)
            return rows.TakeText();
    }
    // When the key is not found, the key itself is returned in lower case.
    QString text = key.toLower();
    if (IdNotFoundError)
        IdNotFoundError(key, text);
    return text;
}

void TBaseMultiLang::SetActiveLanguage(int language)
{
    if (language < 0 || language >= Languages) {
        if (ShowRefusal)
            ShowRefusal(RefusalText);
        return;
    }
    bool allow = true;
    if (BeforeLanguageChange)
        BeforeLanguageChange(language, allow);
    if (!allow)
        return;
    // SwitchFont runs before activeLanguage_ changes, because it saves the current font under the
    // old language.
    SwitchFont(activeLanguage_, language);
    activeLanguage_ = language;
    Walk(language);
    if (AfterLanguageChanged)
        AfterLanguageChanged();
}

void TBaseMultiLang::SwitchFont(int from, int to)
{
    const std::optional<QString> current = OwnerFont();
    if (!current)
        return;
    // The list is padded to one entry per language, so index to is in range after
    // SetActiveLanguage's check.
    while (CharSets.size() < Languages)
        CharSets.append(QString());
    if (from < CharSets.size())
        CharSets[from] = *current;
    const QString entry = CharSets[to];
    if (entry.isEmpty())
        return;
    const qsizetype comma = entry.indexOf(u',');
    bool numeric = false;
    // The entry "Arial, 204" gives the font Arial with char set 204. With no comma, left(-1) keeps
    // the whole entry; a missing or non-numeric char set becomes 1.
    const int charSet = comma < 0 ? 0 : entry.mid(comma + 1).trimmed().toInt(&numeric);
    SetOwnerFont(entry.left(comma).trimmed(), numeric ? charSet : 1);
}

void TBaseMultiLang::Walk(int language)
{
    TWordRows rows(Words, Languages, language, DefaultColumn());
    while (!rows.AtEnd()) {
        const QString key = rows.Key();
        const qsizetype before = rows.Position();
        if (key.compare(kFormCaption, Qt::CaseInsensitive) == 0)
            SetOwnerCaption(rows.TakeText());
        else if (key.isEmpty() || key == kContinuation || !TranslateComponent(key, rows))
            rows.Skip();
        // This guarantees progress: a component that returned true without using its row is still
        // moved past, so the loop always ends.
        if (rows.Position() == before)
            rows.Skip();
    }
}

void TBaseMultiLang::SetOwnerFont(const QString&, int) {}

void TBaseMultiLang::SetOwnerCaption(const QString&) {}

bool TBaseMultiLang::TranslateComponent(const QString&, TWordRows&)
{
    // Returning false makes Walk skip the row.
    return false;
}

} // namespace farbidder::support
