/*
 * Tests the word-list reader. ParseWordList turns tab-separated text into the flat
 * key-plus-columns list that TMultiLang uses. LoadWordList fills a TBaseMultiLang for a named
 * window and prefers a file under the user's data directory to the built-in list.
 */
#include "uisupport/wordlists.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using farbidder::app::LoadWordList;
using farbidder::app::ParseWordList;
using farbidder::support::TBaseMultiLang;

namespace {

TEST(WordLists, RowsArePaddedCutAndUnescaped)
{
    // The text holds a comment line, CRLF and LF endings, a blank line, a short row, a long row
    // and escapes.
    const QString text = u"# comment\r\n"
                         u"%Form%\tConnexion\tLogin\r\n"
                         u"\n"
                         u"@short\tseul\n"
                         u"@long\ta\tb\tc\td\textra\n"
                         u"@escapes\tune\\r\\nligne\\tet\\\\\ttab\\\n"_s;
    EXPECT_EQ(ParseWordList(text, 4), (QStringList{u"%Form%"_s,
                                                   u"Connexion"_s,
                                                   u"Login"_s,
                                                   {},
                                                   {},
                                                   u"@short"_s,
                                                   u"seul"_s,
                                                   {},
                                                   {},
                                                   {},
                                                   u"@long"_s,
                                                   u"a"_s,
                                                   u"b"_s,
                                                   u"c"_s,
                                                   u"d"_s,
                                                   u"@escapes"_s,
                                                   u"une\r\nligne\tet\\"_s,
                                                   u"tab\\"_s,
                                                   {},
                                                   {}}));
}

TEST(WordLists, EveryWindowHasItsListBuiltIn)
{
    for (const QString& name : {u"frm_startup"_s, u"frm_connect"_s, u"frm_web"_s, u"about_box"_s}) {
        SCOPED_TRACE(name.toStdString());
        TBaseMultiLang words;
        LoadWordList(words, name, 4);
        EXPECT_EQ(words.Languages, 4);
        ASSERT_FALSE(words.Words.isEmpty());
        // Rows are five strings each, so the flat size is a multiple of five.
        EXPECT_EQ(words.Words.size() % 5, 0);
    }
}

TEST(WordLists, AnInstalledListComesBeforeTheBuiltInOne)
{
    QTemporaryDir data;
    // Builds the layout the loader searches: $XDG_DATA_HOME/farbidder/wordlists/<window>.tsv.
    ASSERT_TRUE(QDir(data.path()).mkpath(u"farbidder/wordlists"_s));
    QFile file(data.path() + u"/farbidder/wordlists/frm_connect.tsv"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("@MsgZephLogin\tConnexion au central\tConnecting\n");
    file.close();

    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // The data directory points at the temporary one only for this load and is restored before the
    // built-in load below.
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    TBaseMultiLang installed;
    LoadWordList(installed, u"frm_connect"_s, 4);
    qputenv("XDG_DATA_HOME", saved);

    EXPECT_EQ(installed.Lookup(u"@MsgZephLogin"_s), u"Connexion au central"_s);
    TBaseMultiLang builtIn;
    LoadWordList(builtIn, u"frm_connect"_s, 4);
    // The same key gives the built-in text here, so the first result came from the installed file.
    EXPECT_EQ(builtIn.Lookup(u"@MsgZephLogin"_s), u"Connexion en cours"_s);
}

} // namespace
