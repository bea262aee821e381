/*
 * Tests the word table that maps a key to one text per language column and switches an owner
 * between columns. Words is a flat list of rows, each a key followed by Languages texts, so column
 * c of a row sits c+1 entries after its key. Lookup finds a row by key in any letter case, and
 * SetActiveLanguage walks the rows, handing captions, component texts and fonts to the owner's
 * virtual hooks before calling AfterLanguageChanged. The callback fields BeforeLanguageChange,
 * ShowRefusal and IdNotFoundError let a test watch or steer these steps.
 */
#include "support/translation.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using farbidder::support::TBaseMultiLang;
using farbidder::support::TWordRows;

namespace {

// Messages of a module in three columns: French, English, Polish.
TBaseMultiLang Messages()
{
    // Three languages make rows of four entries; the last row holds only its key and one text, so
    // the list ends in the middle of a row.
    TBaseMultiLang words;
    words.Languages = 3;
    words.Words = {u"@msgWrongPassword"_s,
                   u"Mot de passe erroné"_s,
                   u"Wrong password"_s,
                   u"Złe hasło"_s,
                   u"@msgOnlyFrench"_s,
                   u"Seulement"_s,
                   QString(),
                   QString(),
                   u"@msgShort"_s,
                   u"Court"_s};
    return words;
}

TEST(MultiLangLookup, KeysMatchInAnyCaseAndUnknownKeysComeBackLowerCased)
{
    TBaseMultiLang words = Messages();
    // Column 1 becomes the default for lookups that name no column or a column that does not
    // exist, such as 7 below.
    words.SetActiveLanguage(1);
    EXPECT_EQ(words.Lookup(u"@msgwrongpassword"_s), u"Wrong password"_s);
    EXPECT_EQ(words.Lookup(u"@MSGWRONGPASSWORD"_s, 2), u"Złe hasło"_s);
    EXPECT_EQ(words.Lookup(u"@msgWrongPassword"_s, 7), u"Wrong password"_s); // out of range
    // An empty text in the active column is returned as it is while DefaultEnabled is off; once it
    // is on, the text falls back to column 0.
    EXPECT_EQ(words.Lookup(u"@msgOnlyFrench"_s), QString());
    EXPECT_EQ(words.Lookup(u"@msgShort"_s), QString()); // a row cut short
    EXPECT_EQ(words.Lookup(u"@Nothing"_s), u"@nothing"_s);

    words.DefaultEnabled = true;
    EXPECT_EQ(words.Lookup(u"@msgOnlyFrench"_s), u"Seulement"_s);

    QStringList missing;
    // The hook gets the key as written and, by reference, the lower-cased text; whatever it leaves
    // in that text is what Lookup returns.
    words.IdNotFoundError = [&](const QString& key, QString& text) {
        missing.append(key);
        text = u"?"_s + text;
    };
    EXPECT_EQ(words.Lookup(u"@Nothing"_s), u"?@nothing"_s);
    EXPECT_EQ(missing, QStringList{u"@Nothing"_s});
}

// An owner that records what the switch does to it; every component consumes only its own row.
class RecordingOwner : public TBaseMultiLang {
public:
    QString caption;
    // Starts as a name and a character set joined by a comma, the form SetOwnerFont writes and
    // CharSets entries hold.
    QString font = u"Sans,1"_s;
    QStringList translated;

protected:
    std::optional<QString> OwnerFont() const override { return font; }
    void SetOwnerFont(const QString& name, int charSet) override
    {
        font = name + u',' + QString::number(charSet);
    }
    void SetOwnerCaption(const QString& text) override { caption = text; }
    // Claims only two names; returning false is how the switch learns that no component took a
    // row. TakeText yields the active column's text of the current row, such as Connect for column
    // 1.
    bool TranslateComponent(const QString& name, TWordRows& rows) override
    {
        if (name != u"cmdStart"_s && name != u"lblCode"_s)
            return false;
        translated.append(name + u'=' + rows.TakeText());
        return true;
    }
};

TEST(MultiLangSwitch, WalksTheRowsAndSkipsWhatNoComponentTakes)
{
    RecordingOwner owner;
    owner.Languages = 2;
    // Two languages make rows of three. The %Form% row goes to SetOwnerCaption, while the row
    // keyed by a quote mark and the unknown row are passed over because TranslateComponent did not
    // claim them, so lblCode still gets its own row.
    owner.Words = {u"%Form%"_s,   u"Connexion"_s, u"Login"_s,   // the window's caption
                   u"cmdStart"_s, u"Connecter"_s, u"Connect"_s, // takes only its own row
                   u"\""_s,       u"Arrêter"_s,   u"Stop"_s,    // so this row is left over
                   u"unknown"_s,  u"Inconnu"_s,   u"Unknown"_s, // no such component
                   u"lblCode"_s,  u"Code"_s,      u"BuyerId"_s};
    int after = 0;
    owner.AfterLanguageChanged = [&] { ++after; };
    owner.SetActiveLanguage(1);
    EXPECT_EQ(owner.caption, u"Login"_s);
    EXPECT_EQ(owner.translated, (QStringList{u"cmdStart=Connect"_s, u"lblCode=BuyerId"_s}));
    EXPECT_EQ(after, 1);
}

TEST(MultiLangSwitch, RefusesColumnsBeyondTheListAndHonoursAVeto)
{
    RecordingOwner owner;
    owner.Languages = 4;
    // Four languages would need five entries per row, and only columns 0 to 3 exist, so column 4
    // is out of range. Columns 2 and 3 of the caption row are empty.
    owner.Words = {u"%Form%"_s, u"Principal"_s, u"Main"_s, QString(), QString()};
    QStringList refusals;
    owner.ShowRefusal = [&](const QString& text) { refusals.append(text); };
    int after = 0;
    owner.AfterLanguageChanged = [&] { ++after; };

    // Refused through ShowRefusal: the active column stays 0 and AfterLanguageChanged is not
    // called.
    owner.SetActiveLanguage(4);
    EXPECT_EQ(refusals,
              QStringList{u"Value must not be higher than\rnumber of available languages."_s});
    EXPECT_EQ(owner.ActiveLanguage(), 0);
    EXPECT_EQ(after, 0);

    // The veto receives the requested column and clears allow only for 1, so that switch never
    // sets the caption.
    owner.BeforeLanguageChange = [](int language, bool& allow) { allow = language != 1; };
    owner.SetActiveLanguage(1);
    EXPECT_EQ(owner.ActiveLanguage(), 0);
    EXPECT_TRUE(owner.caption.isEmpty());

    owner.SetActiveLanguage(2); // an empty column gives empty captions
    EXPECT_EQ(owner.ActiveLanguage(), 2);
    EXPECT_EQ(owner.caption, QString());
    EXPECT_EQ(after, 1);
}

TEST(MultiLangSwitch, CharacterSetEntriesChangeTheOwnersFont)
{
    RecordingOwner owner;
    owner.Languages = 3;
    // One entry for three columns: the first switch pads the list to three and puts the owner's
    // current font in entry 0, replacing the entry that was there.
    owner.CharSets = {u"MS Sans Serif,238"_s};
    owner.SetActiveLanguage(1); // no entry for column 1: the font stays
    EXPECT_EQ(owner.font, u"Sans,1"_s);
    EXPECT_EQ(owner.CharSets, (QStringList{u"Sans,1"_s, QString(), QString()}));

    owner.CharSets[2] = u"DejaVu Serif,238"_s;
    owner.SetActiveLanguage(2);
    EXPECT_EQ(owner.font, u"DejaVu Serif,238"_s);
    owner.SetActiveLanguage(0); // back to the font remembered for column 0
    EXPECT_EQ(owner.font, u"Sans,1"_s);
    EXPECT_EQ(owner.CharSets[2], u"DejaVu Serif,238"_s);
}

} // namespace
