/*
 * Drives TMultiLang over a fixture window whose widgets carry object names that match the keys of
 * a flat word table, then checks what each language switch writes into captions, list items, tab
 * texts, hints, the status bar and the window font. The table holds Languages+1 strings per row:
 * the key, then one string per language column. A row whose key is a double quote continues the
 * row above it, either as the next item or as the next child. A key ending in .Hint gives the
 * tooltip of the widget above. Keys match object names whatever their case, as label4, .hint and
 * the lower-case Lookup show.
 */
#include "uisupport/widgettranslation.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using farbidder::display::TMultiLang;

namespace {

// A small log-in window with four language columns: French, English, then two empty ones.
class LoginWindow : public ::testing::Test {
protected:
    LoginWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        // Each widget is named before it joins the layout, since the word table reaches widgets
        // through their object names.
        auto add = [&](auto* widget, const char* name) {
            widget->setObjectName(QString::fromLatin1(name));
            layout->addWidget(widget);
            return widget;
        };
        label = add(new QLabel(u"?"_s), "Label4");
        start = add(new QPushButton(u"?"_s), "cmdStart");
        dialUp = add(new QCheckBox(u"?"_s), "chUseDialup");
        combo = add(new QComboBox, "cbLanguage");
        combo->addItems({u"a"_s, u"b"_s, u"c"_s});
        // The third item is selected so the test can show that blanking an item past the last row
        // keeps the selection.
        combo->setCurrentIndex(2);
        list = add(new QListWidget, "lstPages");
        list->addItems({u"a"_s, u"b"_s});
        tabs = add(new QTabWidget, "pgSettings");
        // The first tab's page gets its own name, which is what its row keys on; the second page
        // is unnamed and has no row.
        general = new QWidget;
        general->setObjectName(u"tabAlgemeen"_s);
        tabs->addTab(general, u"?"_s);
        tabs->addTab(new QWidget, u"?"_s);
        readOnly = add(new QLineEdit(u"?"_s), "edtInfo");
        readOnly->setReadOnly(true);
        // This field is editable, so translation must leave its typed text alone and change only
        // its hint.
        editable = add(new QLineEdit(u"typed"_s), "edtclusterid");
        status = add(new QStatusBar, "StatusBar1");
        panel = new QLabel(u"?"_s);
        panel->setObjectName(u"pnlLine"_s);
        status->addWidget(panel);
        // The action lives in a menu and is also the tool button's default action, so the button's
        // own row must lose to the action's text.
        menu = new QMenu(&window);
        connectAction = menu->addAction(u"?"_s);
        connectAction->setObjectName(u"mnuConnect"_s);
        tool = add(new QToolButton, "btnConnect");
        tool->setDefaultAction(connectAction);

        // There are four language columns, so each row below is five strings: key, French, English
        // and two empty columns.
        words.Languages = 4;
        auto row = [&](const QString& key, const QString& french, const QString& english) {
            words.Words += {key, french, english, QString(), QString()};
        };
        row(u"%Form%"_s, u"Connexion"_s, u"Login"_s);
        row(u"label4"_s, u"Code "_s, u"BuyerId"_s);
        row(u"cmdStart"_s, u"Connecter"_s, u"Connect"_s);
        row(u"\".Hint"_s, u"Se connecter"_s, u"Log in"_s);
        row(u"chUseDialup"_s, u"Use Dialup Connection"_s, u"Use Dialup Connection"_s);
        row(u"cbLanguage"_s, u"Français"_s, u"French"_s);
        row(u"\""_s, u"Anglais"_s, u"English"_s);
        row(u"lstPages"_s, u"Aperçu"_s, u"View"_s);
        row(u"\""_s, u"Configuration"_s, u"Setup"_s);
        // This is the third continuation of lstPages, one more row than the list has items.
        row(u"\""_s, u"left over"_s, u"left over"_s);
        row(u"tabAlgemeen"_s, u"Général"_s, u"General settings"_s);
        row(u"edtInfo"_s, u"Lecture"_s, u"Read only"_s);
        row(u"edtclusterid"_s, u"never"_s, u"never"_s);
        row(u"\".hint"_s, u"Id résaux"_s, u"Cluster id"_s);
        row(u"StatusBar1"_s, u"Prêt"_s, u"Ready"_s);
        row(u"\""_s, u"Ligne"_s, u"Line"_s);
        row(u"mnuConnect"_s, u"Connecter"_s, u"Connect"_s);
        // Rows holding "never" carry text that the assertions expect never to appear.
        row(u"btnConnect"_s, u"never"_s, u"never"_s);
        row(u"@msgWrongPassword"_s, u"Mot de passe erroné"_s, u"Wrong password"_s);
        // Refusals are collected instead of shown, so a test can count them.
        words.ShowRefusal = [this](const QString& text) { refusals.append(text); };
    }

    QWidget window;
    QLabel* label;
    QPushButton* start;
    QCheckBox* dialUp;
    QComboBox* combo;
    QListWidget* list;
    QTabWidget* tabs;
    QWidget* general;
    QLineEdit* readOnly;
    QLineEdit* editable;
    QStatusBar* status;
    QLabel* panel;
    QMenu* menu;
    QAction* connectAction;
    QToolButton* tool;
    // Constructed after the window and its widgets, and handed the window it translates.
    TMultiLang words{&window};
    QStringList refusals;
};

TEST_F(LoginWindow, SwitchingSetsCaptionsItemsAndHints)
{
    words.SetActiveLanguage(1);
    EXPECT_EQ(window.windowTitle(), u"Login"_s);
    EXPECT_EQ(label->text(), u"BuyerId"_s);
    EXPECT_EQ(start->text(), u"Connect"_s);
    EXPECT_EQ(start->toolTip(), u"Log in"_s);
    EXPECT_EQ(dialUp->text(), u"Use Dialup Connection"_s);
    // More items than rows: the rest is emptied and the selection stays.
    EXPECT_EQ(combo->itemText(0), u"French"_s);
    EXPECT_EQ(combo->itemText(1), u"English"_s);
    EXPECT_EQ(combo->itemText(2), QString());
    EXPECT_EQ(combo->currentIndex(), 2);
    // More rows than items: the extra row is left alone.
    EXPECT_EQ(list->item(0)->text(), u"View"_s);
    EXPECT_EQ(list->item(1)->text(), u"Setup"_s);
    EXPECT_EQ(tabs->tabText(0), u"General settings"_s);
    EXPECT_EQ(readOnly->text(), u"Read only"_s);
    // An editable field keeps what was typed but still gets its hint.
    EXPECT_EQ(editable->text(), u"typed"_s);
    EXPECT_EQ(editable->toolTip(), u"Cluster id"_s);
    EXPECT_EQ(status->currentMessage(), u"Ready"_s);
    EXPECT_EQ(panel->text(), u"Line"_s);
    // A button bound to an action shows the action's text, not its own row.
    EXPECT_EQ(connectAction->text(), u"Connect"_s);
    EXPECT_EQ(tool->text(), u"Connect"_s);
    EXPECT_EQ(words.Lookup(u"@msgwrongpassword"_s), u"Wrong password"_s);

    words.SetActiveLanguage(0);
    EXPECT_EQ(window.windowTitle(), u"Connexion"_s);
    EXPECT_EQ(combo->itemText(1), u"Anglais"_s);
    EXPECT_EQ(start->toolTip(), u"Se connecter"_s);
}

TEST_F(LoginWindow, EmptyColumnsEmptyTheCaptionsAndTooHighColumnsAreRefused)
{
    start->setToolTip(u"kept"_s);
    words.SetActiveLanguage(2); // LANGUAGE 3
    EXPECT_EQ(window.windowTitle(), QString());
    EXPECT_EQ(label->text(), QString());
    EXPECT_EQ(start->toolTip(), u"kept"_s); // an empty hint row leaves the hint alone

    // Index 4 lies past the four columns 0 to 3, so it gives one refusal and the active language
    // stays 2.
    words.SetActiveLanguage(4);
    EXPECT_EQ(refusals.size(), 1);
    EXPECT_EQ(words.ActiveLanguage(), 2);
}

TEST_F(LoginWindow, CharacterSetEntriesSetTheWindowsFont)
{
    const QString original = window.font().family();
    // Each entry is family,number for one language column.
    words.CharSets = {u"MS Sans Serif,1"_s, u"DejaVu Serif,238"_s};
    words.SetActiveLanguage(1);
    EXPECT_EQ(window.font().family(), u"DejaVu Serif"_s);
    // Leaving language 0 rewrites its entry with the family the window had, keeping the number
    // after the comma.
    EXPECT_EQ(words.CharSets[0], original + u",1"_s);
    words.SetActiveLanguage(0);
    EXPECT_EQ(window.font().family(), original);
    EXPECT_EQ(words.CharSets[1], u"DejaVu Serif,238"_s);
}

} // namespace
