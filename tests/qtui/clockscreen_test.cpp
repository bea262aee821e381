/*
 * Drives the clock screen through the ScreenTest fixture and reads its widgets back by object name
 * through the fixture's Text, Label, Background and Foreground. The tests feed it prices,
 * '#'-separated lot, next-lot and transaction records with '|' between rows, messages and status
 * values. Several tests resize and show the screen at 1024x768 and larger, then process events
 * before measuring, because the fitted labels choose their drawn font from the laid-out width. The
 * last test installs an event filter on every widget to see which ones repaint after a clock step.
 */
#include "uisupport/fittedlabel.h"
#include "qtui/clockscreen.h"
#include "uisupport/indicatordot.h"
#include "uisupport/screencolours.h"
#include "engine/buykeyvalues.h"
#include "screenfixture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QSet>
#include <QTest>
#include <limits>

using namespace Qt::StringLiterals;
namespace colour = farbidder::display::colour;
using farbidder::display::TFittedLabel;
using farbidder::test::ScreenTest;

namespace {

// The screen shows the price it is given, every digit of it: a price wider than "888.88" is
// drawn in smaller characters, never cut to another price.
TEST_F(ScreenTest, EveryPriceTheWireCanCarryShowsWhole)
{
    // Prices are in hundredths: 2455 shows as 24.55, and int's extremes keep every digit, e.g.
    // 2147483647 becomes 21474836.47; smaller says whether the drawn font must shrink below the
    // label's own font, checked at both sizes.
    const struct {
        int price;
        const char* shown;
        bool smaller;
    } prices[] = {
        {2455, "24.55", false},
        {123455, "1234.55", true},
        {std::numeric_limits<int>::max(), "21474836.47", true},
        {std::numeric_limits<int>::min(), "-21474836.48", true},
        {-5, "-0.05", false},
    };
    const auto* label = screen.Widgets().LblPriceValue;
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        screen.resize(size);
        screen.show();
        farbidder::test::ShowRunningLot(screen);
        // Events are processed so the label has its size for the new window before its contents
        // rect is measured.
        QApplication::processEvents();
        for (const auto& [price, shown, smaller] : prices) {
            SCOPED_TRACE(testing::Message() << size.width() << " " << shown);
            screen.ShowPrice(price);
            EXPECT_EQ(screen.GetShownPrice(), price);
            EXPECT_EQ(Text("LblPriceValue"), QString::fromLatin1(shown));
            const QFont drawn = label->DrawnFont();
            // The text in the drawn font must fit inside the contents rect, so no digit is cut
            // off.
            EXPECT_LE(QFontMetrics(drawn).horizontalAdvance(label->Text()),
                      label->contentsRect().width());
            // Smaller only where it must be.
            EXPECT_EQ(drawn.pixelSize() < label->font().pixelSize(), smaller);
        }
    }
}

TEST_F(ScreenTest, DotsCountTheWaitAtTheMinimumPrice)
{
    const auto& dots = screen.Widgets().Dots;
    // Counts down from 3 to 0; the first indication dots are red and the rest black, e.g. 2 gives
    // red, red, black and 0 gives all black.
    for (int indication = 3; indication >= 0; --indication) {
        SCOPED_TRACE(indication);
        screen.ShowBallIndication(indication);
        for (int dot = 0; dot < 3; ++dot)
            EXPECT_EQ(dots[dot]->Colour(), dot < indication ? colour::Red : colour::Black);
    }
    // The third dot, index 2, carries the name shpdot3, so the names count from 1.
    EXPECT_EQ(dots[2]->objectName(), u"shpdot3"_s);
}

TEST_F(ScreenTest, CurrentLotFillsItsFields)
{
    screen.SetActiveClock(1);
    screen.ShowLotData(1, 0, farbidder::test::CurrentLotData());
    // Expected texts are UTF-8 literals, so accented letters in the lot record must reach the
    // labels intact; both prices show with two decimals.
    const std::pair<const char*, const char*> shown[] = {
        {"LblAuction", "Criée de Kesta"},
        {"LblVente", "Vente 1"},
        {"LblLotLot", "103"},
        {"LblBateauValue", "Pen Hir"},
        {"LblPrixMinValue", "16.00"},
        {"LblPriceValue", "30.80"},
        {"LblLotEspece", "Bar de ligne"},
        {"LblLotTaille", "3"},
        {"LblLotPresentation", "Entier"},
        {"LblLotPoids", "92.8"},
        {"LblLotBacs", "9"},
        {"LblLotQualite", "A"},
        {"LblLotInfo", "Casier, marée du jour"},
        {"lblTailleDesc", "3 - 0,5 à 1 kg"},
        {"lblPresDesc", "Entier, non vidé"},
    };
    for (const auto& [name, text] : shown)
        EXPECT_EQ(Text(name), QString::fromUtf8(text)) << name;
}

TEST_F(ScreenTest, OddLotDataShowsWhatItCan)
{
    // Prices that are no numbers, a weight with a comma, more than 26 fields.
    QByteArray lot = "A#1#D#2#7#Boat#R#abc#x1#Sole#1#P#Pres#12,5#3";
    for (int field = 15; field < 40; ++field)
        lot += "#f" + QByteArray::number(field);
    screen.ShowLotData(1, 0, lot);
    EXPECT_EQ(Text("LblPrixMinValue"), QString());
    EXPECT_EQ(Text("LblPriceValue"), QString());
    EXPECT_EQ(Text("LblLotPoids"), u"12.5"_s);
    EXPECT_EQ(Text("lblPresDesc"), u"f25"_s);
}

TEST_F(ScreenTest, NextLotsFillTheirRowsAndEmptyTheRest)
{
    screen.ShowLotData(1, -1, farbidder::test::NextLotsData());
    EXPECT_EQ(Text("nl3espece"), u"Langoustine"_s);
    // Two records replace the three of NextLotsData: rows 1 and 2 take the new values and row 3 is
    // emptied, not left showing Langoustine; \xe9 is the Latin-1 byte for é, shown in Vidé.
    screen.ShowLotData(1, -1,
                       "201#Ar Mor#Merlu#3#B#Vid\xe9#8#76.6|202#Pen Hir#Sole#2#A#Entier#4#12");
    const std::pair<const char*, QString> shown[] = {
        {"NL1LOT", u"201"_s},     {"NL1Bateau", u"Ar Mor"_s}, {"nl1espece", u"Merlu"_s},
        {"nl1taille", u"3"_s},    {"nl1qualite", u"B"_s},     {"nl1pres", u"Vidé"_s},
        {"nl1bac", u"8"_s},       {"nl1poids", u"76.6"_s},    {"nl2lot", u"202"_s},
        {"nl2poids", u"12"_s},    {"nl3lot", QString()},      {"nl3bateau", QString()},
        {"nl3espece", QString()}, {"nl3poids", QString()},
    };
    for (const auto& [name, text] : shown)
        EXPECT_EQ(Text(name), text) << name;
}

TEST_F(ScreenTest, TransactionsKeepRowsWithoutARecord)
{
    // Three records fill three rows; the single record after them replaces only row 1, so rows 2
    // and 3 keep their earlier values, e.g. lt3prix still 3.00; in each record the buyer is field
    // 8 and the price field 9.
    screen.ShowTransactions("1#a#b#c#d#e#f#g#h#1.00|2#a#b#c#d#e#f#g#h#2.00|3#a#b#c#d#e#f#g#h#3.00");
    screen.ShowTransactions("9#Ar Mor#Merlu#3#B#Vide#8#76.6#1004#7.65");
    EXPECT_EQ(Text("lt1lot"), u"9"_s);
    EXPECT_EQ(Text("lt1bateau"), u"Ar Mor"_s);
    EXPECT_EQ(Text("lt1acheteur"), u"1004"_s);
    EXPECT_EQ(Text("lt1prix"), u"7.65"_s);
    EXPECT_EQ(Text("lt2lot"), u"2"_s);
    EXPECT_EQ(Text("lt3prix"), u"3.00"_s);
}

TEST_F(ScreenTest, ClearingKeepsThePriceOrForgetsTheClock)
{
    farbidder::test::ShowRunningLot(screen);
    // An empty current-lot record clears the lot, next-lot and transaction labels but keeps the
    // running price and the minimum price.
    screen.ShowLotData(1, 0, QByteArray());
    for (const char* name : {"LblLotEspece", "LblBateauValue", "LblPoidsRest", "NL1LOT", "lt1prix"})
        EXPECT_EQ(Text(name), QString()) << name;
    EXPECT_EQ(Text("LblPriceValue"), u"24.55"_s);
    EXPECT_EQ(Text("LblPrixMinValue"), u"16.00"_s);

    // Clock 2 gets a buyer of its own; clearing clock 2 while it is active drops the active clock
    // to 0, resets the price to 0.00 and stops the clock, and the own buyer falls back to clock
    // 1's.
    context.Clocks[2].Slot.BuyerId = "2002";
    screen.SetActiveClock(2);
    EXPECT_EQ(screen.GetActiveClock(), 2);
    screen.ClearClock(2, 0);
    EXPECT_EQ(screen.GetActiveClock(), 0);
    EXPECT_EQ(Text("LblPriceValue"), u"0.00"_s);
    EXPECT_EQ(screen.GetOwnBuyerId(), 1001); // clock 1's buyer when no clock is followed
    EXPECT_FALSE(screen.ClockIsStarted());
}

TEST_F(ScreenTest, BuyerOfAnAgreementOnlyOnceTheClockRuns)
{
    struct Case {
        const char* buyerText;
        bool started;
        const char* shown;
    };
    // The first case runs before ClockStarted, so the label keeps "before"; the second shows the
    // name without its surrounding spaces; with MINPRICE in either field the label keeps its text
    // even while the clock runs.
    for (const Case& c :
         {Case{"1001#PECHEUR", false, "before"}, Case{"1001# PECHEUR ", true, "PECHEUR"},
          Case{"MINPRICE#1002", true, "before"}, Case{"1002#MINPRICE", true, "before"}}) {
        SCOPED_TRACE(c.buyerText);
        Label("LblAcheteurValue").setText(u"before"_s);
        if (c.started)
            screen.ClockStarted();
        screen.ShowBuyerAgreement(c.buyerText, 1, "2201GE01", 2400, 0);
        EXPECT_EQ(Text("LblAcheteurValue"), QString::fromLatin1(c.shown));
    }
}

TEST_F(ScreenTest, GeneralMessages)
{
    QLabel& panel = Label("PnlMessage");
    screen.show();
    // \xe0 is the Latin-1 byte for à; a click on the panel hides it.
    screen.ShowGeneralMessage(1, "Reprise de la vente \xe0 10h");
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.text(), u"Reprise de la vente à 10h"_s);
    QTest::mouseClick(&panel, Qt::LeftButton);
    EXPECT_FALSE(panel.isVisible());
    // A new message followed by an empty one leaves the panel hidden, so the empty message hides
    // it again.
    screen.ShowGeneralMessage(1, "again");
    screen.ShowGeneralMessage(1, QByteArray());
    EXPECT_FALSE(panel.isVisible());

    struct Case {
        QByteArray text;
        const char* specification;
        const char* rest;
    };
    // Kind 2 splits at '#': the specification before it, the remaining weight after it; without
    // '#' the specification is empty and the weight reads (0.00).
    for (const Case& c :
         {Case{"BSS 3 A#(92.8)", "BSS 3 A", "(92.8)"}, Case{"no separator", "", "(0.00)"}}) {
        screen.ShowGeneralMessage(2, c.text);
        EXPECT_EQ(Text("LblSpecificationValue"), QString::fromLatin1(c.specification));
        EXPECT_EQ(Text("LblPoidsRest"), QString::fromLatin1(c.rest));
    }
    // Kind 3 leaves both the weight label and the message panel as they were.
    screen.ShowGeneralMessage(3, "ignored#text");
    EXPECT_EQ(Text("LblPoidsRest"), u"(0.00)"_s);
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(ScreenTest, StatusStrip)
{
    // "ok" turns the central panel lime and "---" red, and the last status set is what
    // GetCentralStatus returns.
    screen.SetCentralStatus(u"ok"_s);
    EXPECT_EQ(Background("pnlVE"), colour::Lime);
    screen.SetCentralStatus(u"---"_s);
    EXPECT_EQ(Background("pnlVE"), colour::Red);
    EXPECT_EQ(screen.GetCentralStatus(), u"---"_s);

    screen.SetActiveClock(1);
    screen.RefreshHeader();
    EXPECT_EQ(Text("pnlVeiling"), u" Criee de Kesta - cadran 1"_s);
    EXPECT_EQ(screen.GetOwnBuyerId(), 1001);

    // Resetting shows -- on red in both status panels and empties the own-buyer panel in the strip
    // colour.
    screen.ResetStatusPanels();
    for (const char* panel : {"pnlVE", "pnlGE"}) {
        EXPECT_EQ(Text(panel), u"--"_s);
        EXPECT_EQ(Background(panel), colour::Red);
    }
    EXPECT_EQ(Text("pnlownbuyerid"), QString());
    EXPECT_EQ(Background("pnlownbuyerid"), colour::StatusStrip);
}

TEST_F(ScreenTest, SlaveModeShowsTheHallBoard)
{
    // The screen is hidden and shown again after the flag changes; in slave mode the board panels
    // are visible and the buyer panel reads ESCLAVE instead of 1001.
    for (const bool slave : {true, false}) {
        SCOPED_TRACE(slave);
        context.SlaveMode = slave;
        context.BoardDescription = u"USB board 48"_s;
        screen.hide();
        screen.show();
        screen.ShowOwnBuyerId();
        EXPECT_EQ(Label("pnlMPB").isVisible(), slave);
        EXPECT_EQ(Label("lblMPB").isVisible(), slave);
        EXPECT_EQ(Text("pnlMPB"), slave ? u"USB board 48"_s : QString());
        EXPECT_EQ(Text("pnlownbuyerid"), slave ? u"ESCLAVE"_s : u"1001"_s);
    }
}

TEST_F(ScreenTest, BlockedBuyerPanelStaysRedWhileTheCentralSystemBlocks)
{
    struct Case {
        bool blocked;
        bool buyBlocked;
        QColor panel;
    };
    // The panel is red when the buyer is blocked or BuyKeyValues reports BuyBlocked, green only
    // when neither holds, while BuyerBlocked returns the screen's own flag alone.
    for (const Case& c : {Case{false, false, colour::Green}, Case{true, false, colour::Red},
                          Case{false, true, colour::Red}}) {
        SCOPED_TRACE(testing::Message() << c.blocked << c.buyBlocked);
        farbidder::engine::BuyKeyValues().BuyBlocked = c.buyBlocked;
        screen.SetBuyerBlocked(c.blocked);
        EXPECT_EQ(Background("pnlownbuyerid"), c.panel);
        EXPECT_EQ(screen.BuyerBlocked(), c.blocked);
    }
    // BuyKeyValues() returns a value shared beyond this test, so BuyBlocked is put back before the
    // next one.
    farbidder::engine::BuyKeyValues().BuyBlocked = false;
}

TEST_F(ScreenTest, LineQualityRows)
{
    struct Case {
        int quality;
        const char* text;
        QColor panel;
        QColor textColour;
    };
    // Qualities 0 to 4 give grey, lime, yellow, orange and red, with yellow text on red at 4; 5 is
    // outside that range and shows -- in white on red.
    for (const Case& c :
         {Case{0, "--", colour::Grey, colour::Black}, Case{1, "OK", colour::Lime, colour::Black},
          Case{2, "MOYENNE", colour::Yellow, colour::Black},
          Case{3, "POUVRE", colour::Orange, colour::Black},
          Case{4, "MAUVAIS", colour::Red, colour::Yellow},
          Case{5, "--", colour::Red, colour::White}}) {
        SCOPED_TRACE(c.quality);
        screen.ShowConnectionQuality(c.quality);
        EXPECT_EQ(Text("pnlGE"), QString::fromLatin1(c.text));
        EXPECT_EQ(Background("pnlGE"), c.panel);
        EXPECT_EQ(Foreground("pnlGE"), c.textColour);
    }
    // No line to measure: no quality, whatever was shown before.
    screen.ShowConnectionQuality(1);
    screen.ShowConnectionLost();
    EXPECT_EQ(Text("pnlGE"), u"--"_s);
    EXPECT_EQ(Background("pnlGE"), colour::Grey);
    EXPECT_TRUE(buyKeys.empty()) << "the buy key is the clock-screen logic's";
}

TEST_F(ScreenTest, NoTextOfARunningLotIsCutOnScreensFrom1024x768Up)
{
    // The catalogue's longest boat and species names, in every place they are shown.
    const QByteArray boat = "Notre-Dame des Flots";
    const QByteArray species = "Rouget barbet";
    QByteArray lot = farbidder::test::CurrentLotData();
    // Fields 5 and 9 of the record hold the boat and the species, replaced here by the longest
    // names.
    QList<QByteArray> fields = lot.split('#');
    fields[5] = boat;
    fields[9] = species;
    lot = fields.join('#');
    for (const QSize size : {QSize(1024, 768), QSize(1280, 1024), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        screen.resize(size);
        screen.show();
        farbidder::test::ShowRunningLot(screen);
        screen.ShowLotData(1, 0, lot);
        screen.ShowLotData(1, -1, "104#" + boat + '#' + species + "#2#A#Entier#10#99.4");
        screen.ShowTransactions("103#" + boat + '#' + species +
                                "#3#A#Entier#9#92.8#1001#1870|102#" + boat + '#' + species +
                                "#2#A#Entier#7#64.9#1002#3145");
        // 99995 is shown as 999.95, six characters checked at every size.
        screen.ShowPrice(99995);
        QApplication::processEvents();
        const auto* price = screen.Widgets().LblPriceValue;
        // Measured in the label's own font, not a fitted one, against the label's full width.
        EXPECT_LE(QFontMetrics(price->font()).horizontalAdvance(price->Text()), price->width());
        for (const auto* label : screen.findChildren<TFittedLabel*>()) {
            // Hidden, word-wrapping and multi-line labels are skipped, since their text is not
            // drawn on a single line.
            if (!label->isVisible() || label->wordWrap() || label->text().contains(u'\n'))
                continue;
            // Drawn whole, in a font that may be smaller but still reads across a room.
            const TFittedLabel::TFitted fitted = label->Fitted();
            EXPECT_EQ(fitted.Text, label->text()) << label->objectName().toStdString();
            EXPECT_LE(QFontMetrics(fitted.Font).horizontalAdvance(fitted.Text),
                      label->contentsRect().width())
                << label->objectName().toStdString() << " " << label->text().toStdString();
        }
    }
}

TEST_F(ScreenTest, ATextTooLongForAnyFontEndsInAnEllipsis)
{
    screen.resize(1024, 768);
    screen.show();
    farbidder::test::ShowRunningLot(screen);
    // A 200-character boat name fits in no allowed font: the label keeps its full text while
    // Fitted returns a shortened one ending in an ellipsis.
    screen.ShowLotData(1, -1, "104#" + QByteArray(200, 'W') + "#Sole#2#A#Entier#10#99.4");
    QApplication::processEvents();
    const auto* cell = screen.findChild<TFittedLabel*>(u"NL1Bateau"_s);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(), QString(200, u'W'));
    const TFittedLabel::TFitted fitted = cell->Fitted();
    EXPECT_TRUE(fitted.Text.endsWith(u'…'));
    EXPECT_LE(QFontMetrics(fitted.Font).horizontalAdvance(fitted.Text),
              cell->contentsRect().width());
    // The fitted font may shrink to three quarters of the label's font and no further, e.g. from
    // 40 px down to 30 px.
    EXPECT_GE(fitted.Font.pixelSize(), cell->font().pixelSize() * 3 / 4);
}

// Records which widgets paint.
class PaintRecorder : public QObject {
public:
    // Filters go on the screen and on the widgets that exist at construction; widgets created
    // later are not recorded.
    explicit PaintRecorder(QWidget& screen)
    {
        screen.installEventFilter(this);
        for (QWidget* child : screen.findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    // The names of the widgets painted, in order of name.
    std::string Painted() const
    {
        // A set, so a widget painted several times appears once, and sorting makes the string
        // independent of paint order.
        QStringList names = painted.values();
        names.sort();
        return names.join(u' ').toStdString();
    }
    QSet<QString> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted.insert(watched->objectName().isEmpty() ? u"(unnamed)"_s
                                                           : watched->objectName());
        // Returning false passes every event, paints included, on to the widget.
        return false;
    }
};

TEST_F(ScreenTest, AClockStepRepaintsThePriceOnly)
{
    screen.resize(1024, 768);
    screen.show();
    // Waiting for exposure and then 20 ms lets the first paints finish before the recorder is
    // installed, so they are not counted.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    farbidder::test::ShowRunningLot(screen);
    QTest::qWait(20);
    PaintRecorder recorder(screen);

    // What every step and every monitoring pass repeat changes nothing on the screen.
    screen.ShowPrice(2455);
    screen.ShowBallIndication(1);
    screen.SetCentralStatus(u"OK"_s);
    screen.ShowConnectionQuality(1);
    screen.ShowOwnBuyerId();
    QTest::qWait(20);
    EXPECT_EQ(recorder.Painted(), "");

    // A new price, 24.60, must repaint the price label and nothing else.
    screen.ShowPrice(2460);
    QTest::qWait(20);
    EXPECT_EQ(recorder.Painted(), "LblPriceValue");
}

} // namespace
