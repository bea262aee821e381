#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace farbidder::support {

// Which edit fields take their text from the word list.
enum class TTranslateEdits { teNone, teReadOnly, teAll };

// Walks the rows of a word list: a key followed by one text per language column.
class TWordRows {
public:
    TWordRows(const QStringList& words, int languages, int column, int defaultColumn);

    bool AtEnd() const;
    QString Key() const;
    // A row that continues the component named before it: the next item, panel or line.
    bool AtContinuation() const;
    // The row that holds the hint of the component named before it.
    bool AtHint() const;
    // The text of the current row in the chosen column (the default column's when empty and a
    // default column was given); moves to the next row.
    QString TakeText();
    void Skip() { ++row_; }
    qsizetype Position() const { return row_; }

private:
    QString Cell(qsizetype row, int column) const;

    const QStringList& words_;
    qsizetype width_;
    int column_;
    int defaultColumn_;
    qsizetype row_ = 0;
};

// A window's word list: one text per language for the captions of its components and for the
// messages its code looks up by "@" key, and the switch of the whole window to another language.
// This part knows no widgets: a window's own translation (uisupport/widgettranslation.h) supplies the
// owner's caption, font and components; without an owner only the lookups serve.
class TBaseMultiLang {
public:
    virtual ~TBaseMultiLang() = default;

    static const QString RefusalText;

    int Languages = 2;
    int DefaultLanguage = 0;
    bool DefaultEnabled = false;
    // Rows of Languages + 1 strings: a key ("%Form%", a component name, "\"" for the next item of
    // the component before, "\".Hint" for its hint, or an "@" message key), then the texts.
    QStringList Words;
    // Per language column, the owner's font name and character set: "MS Sans Serif,238".
    QStringList CharSets;
    TTranslateEdits TranslateEdits = TTranslateEdits::teReadOnly;

    // May veto a change by clearing allow.
    std::function<void(int language, bool& allow)> BeforeLanguageChange;
    std::function<void()> AfterLanguageChanged;
    // Called with a key no row has, and the text it will give (the key in lower case).
    std::function<void(const QString& key, QString& text)> IdNotFoundError;
    // Shows RefusalText in an information box with a Cancel button.
    std::function<void(const QString& text)> ShowRefusal;

    int ActiveLanguage() const { return activeLanguage_; }
    // Switches the owner to column language; a column beyond the list is refused.
    void SetActiveLanguage(int language);

    QString Lookup(const QString& key) const { return Lookup(key, activeLanguage_); }
    // The text of key in column (the active column when column is out of range).
    QString Lookup(const QString& key, int column) const;

protected:
    // The owner window's font as a CharSets entry, or nothing without an owner.
    virtual std::optional<QString> OwnerFont() const { return std::nullopt; }
    virtual void SetOwnerFont(const QString& name, int charSet);
    virtual void SetOwnerCaption(const QString& caption);
    // Translates the owner's component called name, taking its rows from rows (at least its own
    // row); false when the owner has no such component.
    virtual bool TranslateComponent(const QString& name, TWordRows& rows);

private:
    void SwitchFont(int from, int to);
    void Walk(int language);
    int DefaultColumn() const { return DefaultEnabled ? DefaultLanguage : -1; }

    int activeLanguage_ = 0;
};

} // namespace farbidder::support
