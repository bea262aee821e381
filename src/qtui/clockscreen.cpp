/*
 * Draws the buyer's clock screen from calls made through the IKlokScherm interface, writing into
 * the labels that BuildClockScreen creates. It keeps a little state of its own: the active clock,
 * the last price given, whether the clock has started, whether the buyer is blocked, and the login
 * and central status texts. Clearing cascades: ClearScreen calls ClearLotDisplay, which empties
 * the transactions, the current lot and the next lots, and then resets the status panels. Byte
 * fields from the wire are decoded as Latin-1 before they are shown.
 */
#include "qtui/clockscreen.h"

#include "uisupport/indicatordot.h"
#include "qtui/linequality.h"
#include "qtui/oldscreenlogs.h"
#include "uisupport/pricelabel.h"
#include "engine/buykeyvalues.h"
#include "engine/lotformats.h"
#include "support/logdirectory.h"

#include <QEvent>
#include <QLabel>
#include <QResizeEvent>

namespace farbidder::display {

using namespace Qt::StringLiterals;
using engine::CentsText;
namespace lotfield = engine::lotfield;

namespace {

// Latin-1 maps every byte to exactly one character, so decoding never fails or drops bytes.
QString Wire(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes);
}

// Field i goes to cell i, because the cells are held in record-field order and not in
// screen-column order. The record must have at least Fields entries.
template <std::size_t Fields>
void ShowRecord(const std::array<QLabel*, Fields>& cells, const QList<QByteArray>& fields)
{
    for (std::size_t field = 0; field < Fields; ++field)
        cells[field]->setText(Wire(fields[qsizetype(field)]));
}

// Empties every cell of all three rows.
template <std::size_t Fields> void ClearRows(const std::array<std::array<QLabel*, Fields>, 3>& rows)
{
    for (const auto& row : rows)
        for (QLabel* cell : row)
            cell->clear();
}

} // namespace

// The slave-mode MPB widgets stay hidden until showEvent decides on them. The event filter lets a
// click on the message panel hide it. The status panels start as "--" on red.
TfrmGUI::TfrmGUI(TKlokSchermContext& context, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint), context_(context)
{
    setObjectName(u"frmGUI"_s);
    setAutoFillBackground(true);
    SetColours(*this, colour::Black, colour::White);
    ui_ = BuildClockScreen(*this);
    ui_.lblMPB->hide();
    ui_.pnlMPB->hide();
    ui_.PnlMessage->installEventFilter(this);
    ResetStatusPanels();
    RemoveOldScreenLogs(support::LogDirectory(), QDate::currentDate());
}

// The integer is kept so that GetShownPrice returns the value last given, without parsing the
// label.
void TfrmGUI::ShowPrice(int price)
{
    shownPrice_ = price;
    ui_.LblPriceValue->SetText(CentsText(QByteArray::number(price)));
}

// The first `indication` dots turn red and the rest black. For example, 2 lights dots 0 and 1; 0
// or less leaves all black; 3 or more lights all.
void TfrmGUI::ShowBallIndication(int indication)
{
    for (int dot = 0; dot < int(ui_.Dots.size()); ++dot)
        ui_.Dots[dot]->SetColour(dot < indication ? colour::Red : colour::Black);
}

// The lot display is cleared before the switch, so lots of the previous clock never show under the
// new one.
void TfrmGUI::SetActiveClock(int clock)
{
    ClearLotDisplay();
    activeClock_ = clock;
    ShowAuctionName();
}

void TfrmGUI::ShowAuctionName()
{
    // Only clocks 1 and 2 have an auction name, and only when the AuctionName callback is set. Any
    // other clock, such as 0 after ClearClock, empties the panel.
    const bool followed = activeClock_ == 1 || activeClock_ == 2;
    ui_.pnlVeiling->setText(
        followed && context_.AuctionName ? u' ' + context_.AuctionName(activeClock_) : QString());
}

void TfrmGUI::ShowOwnBuyerId()
{
    // In slave mode the panel shows ESCLAVE instead of a buyer id.
    if (context_.SlaveMode) {
        ui_.pnlownbuyerid->setText(u"ESCLAVE"_s);
        return;
    }
    // Every clock other than 2, including 0, shows the buyer id of clock 1.
    const int clock = activeClock_ == 2 ? 2 : 1;
    ui_.pnlownbuyerid->setText(Wire(context_.Clock(clock).Slot.BuyerId));
}

int TfrmGUI::GetOwnBuyerId() const
{
    // The id is parsed back from the label. ESCLAVE or an empty panel does not parse and gives 0.
    return ui_.pnlownbuyerid->text().trimmed().toInt();
}

void TfrmGUI::SetCentralStatus(const QString& text)
{
    centralStatus_ = text;
    ui_.pnlVE->setText(text);
    // The comparison ignores case, so "ok" also turns the panel lime with black text. Any other
    // text, such as "--", turns it red.
    if (text.compare(u"OK"_s, Qt::CaseInsensitive) == 0)
        SetColours(*ui_.pnlVE, colour::Lime, colour::Black);
    else
        SetColours(*ui_.pnlVE, colour::Red, colour::White);
}

void TfrmGUI::RefreshHeader()
{
    ShowOwnBuyerId();
    ShowAuctionName();
}

// After the clock is cleared, the price shows 0 and the active clock is 0, so the buyer panel
// falls back to clock 1. Agreements are ignored until ClockStarted is called.
void TfrmGUI::ClearClock(int /*clock*/, int /*endingTime*/)
{
    ClearLotDisplay();
    ShowPrice(0);
    activeClock_ = 0;
    ShowOwnBuyerId();
    clockStarted_ = false;
}

void TfrmGUI::ClockStarted()
{
    // The panel keeps its colour until the next lot or block status says otherwise.
    buyerBlocked_ = false;
    clockStarted_ = true;
}

void TfrmGUI::ShowBuyerAgreement(const QByteArray& buyerText, int /*clock*/,
                                 const QByteArray& /*clusterId*/, int /*price*/, int /*subNr*/)
{
    // An agreement that arrives before the clock has started leaves the buyer label unchanged.
    if (!clockStarted_)
        return;
    const QList<QByteArray> items = engine::SplitFields(buyerText, 2);
    // A lot withdrawn at the minimum price names no buyer: the last one shown stays.
    if (items[0] == "MINPRICE" || items[1] == "MINPRICE")
        return;
    // The second field is the buyer text; spaces around it are trimmed.
    ui_.LblAcheteurValue->setText(Wire(items[1]).trimmed());
}

void TfrmGUI::ShowGeneralMessage(int type, const QByteArray& text)
{
    // A type 1 message fills the panel over the next lots, which is visible only when the text is
    // not empty. A type 2 message splits at '#' into specification and remaining weight: "A#B"
    // shows "A" and "B". Other types are ignored.
    if (type == 1) {
        ui_.PnlMessage->setText(Wire(text));
        ui_.PnlMessage->setVisible(!text.isEmpty());
    } else if (type == 2) {
        const QList<QByteArrayView> items = engine::SplitText(text, '#');
        if (items.size() >= 2) {
            ui_.LblSpecificationValue->setText(Wire(items[0]));
            ui_.LblPoidsRest->setText(Wire(items[1]));
        } else {
            ui_.LblSpecificationValue->clear();
            // Text without a '#' clears the specification and resets the remaining weight to
            // "(0.00)".
            ui_.LblPoidsRest->setText(u"(0.00)"_s);
        }
    }
}

void TfrmGUI::ShowLotData(int /*clock*/, int index, const QByteArray& lotData)
{
    // Empty data for index 0 clears the whole lot display, transactions and next lots included.
    // Index 0 with data shows the current lot, index -1 shows the next lots, and any other index
    // is ignored.
    if (index == 0 && lotData.isEmpty())
        ClearLotDisplay();
    else if (index == 0)
        ShowCurrentLot(lotData);
    else if (index == -1)
        ShowNextLots(lotData);
}

void TfrmGUI::ShowCurrentLot(const QByteArray& lotData)
{
    // The price label is set directly here, so shownPrice_ still holds the last value given to
    // ShowPrice.
    const QList<QByteArray> fields = engine::LotFields(lotData);
    ui_.LblAuction->setText(Wire(fields[lotfield::Auction]));
    ui_.LblVente->setText(u"Vente "_s + Wire(fields[lotfield::SaleNumber]));
    ui_.LblLotLot->setText(Wire(fields[lotfield::LotNumber]));
    ui_.LblBateauValue->setText(Wire(fields[lotfield::Boat]));
    ui_.LblPrixMinValue->setText(CentsText(fields[lotfield::MinimumPrice]));
    ui_.LblPriceValue->SetText(CentsText(fields[lotfield::Price]));
    ui_.LblLotEspece->setText(Wire(fields[lotfield::Species]));
    ui_.LblLotTaille->setText(Wire(fields[lotfield::Size]));
    ui_.LblLotPresentation->setText(Wire(fields[lotfield::Presentation]));
    ui_.LblLotPoids->setText(engine::WeightText(fields[lotfield::Weight]));
    ui_.LblLotBacs->setText(Wire(fields[lotfield::Boxes]));
    ui_.LblLotQualite->setText(Wire(fields[lotfield::Quality]));
    ui_.LblLotInfo->setText(Wire(fields[lotfield::Information]));
    ui_.lblTailleDesc->setText(Wire(fields[lotfield::SizeDescription]));
    ui_.lblPresDesc->setText(Wire(fields[lotfield::PresentationDescription]));
}

void TfrmGUI::ShowNextLots(const QByteArray& nextLotData)
{
    const QList<QList<QByteArray>> records = engine::NextLotRecords(nextLotData);
    // A blank record of empty fields, used to clear each row that has no record.
    const QList<QByteArray> none(engine::NextLotFieldCount);
    for (qsizetype row = 0; row < qsizetype(ui_.NextLots.size()); ++row)
        ShowRecord(ui_.NextLots[row], row < records.size() ? records[row] : none);
}

void TfrmGUI::ShowTransactions(const QByteArray& transactionData)
{
    // Rows without a record keep the transactions they show.
    const QList<QList<QByteArray>> records = engine::TransactionRecords(transactionData);
    for (qsizetype row = 0; row < records.size(); ++row)
        ShowRecord(ui_.Transactions[row], records[row]);
}

void TfrmGUI::ClearScreen()
{
    // SetBuyerBlocked(false) comes before ResetStatusPanels, so the buyer panel ends in the strip
    // colour and not in green or red.
    ClearLotDisplay();
    SetBuyerBlocked(false);
    ResetStatusPanels();
}

void TfrmGUI::ClearLotDisplay()
{
    ClearTransactions();
    ClearCurrentLot();
    ClearNextLots();
}

void TfrmGUI::ClearCurrentLot()
{
    // The price and the minimum price stay.
    for (QLabel* label :
         {ui_.LblLotEspece, ui_.LblLotLot, ui_.LblLotInfo, ui_.LblSpecificationValue,
          ui_.LblLotTaille, ui_.lblTailleDesc, ui_.lblPresDesc, ui_.LblLotQualite,
          ui_.LblLotPresentation, ui_.LblLotBacs, ui_.LblLotPoids, ui_.LblAcheteurValue,
          ui_.LblTypeAcheteur, ui_.LblBateauValue, ui_.LblPoidsRest})
        label->clear();
}

void TfrmGUI::ClearNextLots()
{
    ClearRows(ui_.NextLots);
}

void TfrmGUI::ClearTransactions()
{
    ClearRows(ui_.Transactions);
}

void TfrmGUI::ResetStatusPanels()
{
    // The buyer panel and the auction name are emptied, and the central and line panels go back to
    // "--" on red.
    ui_.pnlownbuyerid->clear();
    SetColours(*ui_.pnlownbuyerid, colour::StatusStrip, colour::White);
    ui_.pnlVeiling->clear();
    for (QLabel* panel : {ui_.pnlVE, ui_.pnlGE}) {
        panel->setText(u"--"_s);
        SetColours(*panel, colour::Red, colour::White);
    }
}

void TfrmGUI::ShowConnectionQuality(int quality)
{
    // LineQualityLook supplies both the caption and the two colours for the given quality.
    const TLineQualityLook look = LineQualityLook(quality);
    ui_.pnlGE->setText(QString::fromLatin1(look.Caption));
    SetColours(*ui_.pnlGE, look.Panel, look.Text);
}

void TfrmGUI::ShowConnectionLost()
{
    // A lost connection is drawn as line quality 0.
    ShowConnectionQuality(0);
}

void TfrmGUI::SetBuyerBlocked(bool blocked)
{
    buyerBlocked_ = blocked;
    // While the buy key takes no press (the central system or the gateway blocks this buyer),
    // the panel stays red.
    const bool red = blocked || engine::BuyKeyValues().BuyBlocked;
    // Green only when neither this buyer nor the buy key is blocked.
    SetColours(*ui_.pnlownbuyerid, red ? colour::Red : colour::Green, colour::White);
}

void TfrmGUI::showEvent(QShowEvent* event)
{
    // The base handler runs first; the early return below only skips the screen reset.
    QWidget::showEvent(event);
    // Only when the program shows the screen, not when the window system brings it back.
    if (event->spontaneous())
        return;
    // Each show requested by the program starts with empty lot areas and a hidden message. The MPB
    // caption and panel appear only in slave mode, where the panel shows the board description.
    ClearLotDisplay();
    ui_.PnlMessage->hide();
    ui_.lblMPB->setVisible(context_.SlaveMode);
    ui_.pnlMPB->setVisible(context_.SlaveMode);
    ui_.pnlMPB->setText(context_.SlaveMode ? context_.BoardDescription : QString());
}

void TfrmGUI::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The fonts are recomputed from their 1024 x 768 sizes for the new size, so resizes never
    // compound.
    ScaleFonts(ui_.Fonts, event->size());
}

bool TfrmGUI::eventFilter(QObject* watched, QEvent* event)
{
    // Only a press on a visible panel reaches the filter, so a click hides the message. Returning
    // the base result lets the panel still receive the press.
    if (watched == ui_.PnlMessage && event->type() == QEvent::MouseButtonPress)
        ui_.PnlMessage->setVisible(!ui_.PnlMessage->isVisible());
    return QWidget::eventFilter(watched, event);
}

} // namespace farbidder::display
