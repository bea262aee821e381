/*
 * Implements the widgetless clock screen. Each override first appends its call, with its
 * arguments, to Calls, then updates the fields that a test or the controller reads back. Switching
 * or clearing a clock, an empty current-lot line, clearing the screen and clearing the lot display
 * all go through ClearLots, so no stale lot, transaction or buyer is left behind. The own buyer id
 * comes from the shared context: a fixed slave text in slave mode, otherwise the buyer id of the
 * active clock's slot.
 */
#include "common/recordingclockscreen.h"

#include "engine/buykeyvalues.h"

namespace farbidder::test {

using namespace Qt::StringLiterals;

namespace {

// Converts the bytes as Latin-1, one character per byte, so every byte shown appears in the
// recorded line.
QString Text(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

} // namespace

TRecordingKlokScherm::TRecordingKlokScherm(display::TKlokSchermContext& context) : context_(context)
{
}

// Scans linearly from index `from`; a `from` at or past the end gives an empty list.
QStringList TRecordingKlokScherm::CallsStartingWith(const QString& prefix, qsizetype from) const
{
    QStringList found;
    for (qsizetype i = from; i < Calls.size(); ++i) {
        if (Calls[i].startsWith(prefix))
            found.append(Calls[i]);
    }
    return found;
}

// Uses the same scan as CallsStartingWith but stops at the first match. A test can pass the
// returned index plus one as the next `from` to check that calls come in order.
qsizetype TRecordingKlokScherm::IndexOf(const QString& prefix, qsizetype from) const
{
    for (qsizetype i = from; i < Calls.size(); ++i) {
        if (Calls[i].startsWith(prefix))
            return i;
    }
    return -1;
}

void TRecordingKlokScherm::Record(const QString& call)
{
    Calls.append(call);
}

// Forgets only what belongs to the current lot; the clock, price and status fields are left alone.
void TRecordingKlokScherm::ClearLots()
{
    LotData.clear();
    NextLots.clear();
    Transactions.clear();
    Buyer.clear();
}

void TRecordingKlokScherm::ShowPrice(int price)
{
    Record(u"ShowPrice(%1)"_s.arg(price));
    ShownPrice = price;
}

void TRecordingKlokScherm::ShowBallIndication(int indication)
{
    Record(u"ShowBallIndication(%1)"_s.arg(indication));
    BallIndication = indication;
}

void TRecordingKlokScherm::SetScreenMode(quint8 mode)
{
    Record(u"SetScreenMode(%1)"_s.arg(mode));
}

void TRecordingKlokScherm::SetActiveClock(int clock)
{
    Record(u"SetActiveClock(%1)"_s.arg(clock));
    // A switch of clock drops the lot fields of the previously shown clock.
    ClearLots();
    ActiveClock = clock;
}

void TRecordingKlokScherm::ShowAuctionName()
{
    Record(u"ShowAuctionName()"_s);
}

void TRecordingKlokScherm::ShowOwnBuyerId()
{
    Record(u"ShowOwnBuyerId()"_s);
    // With no active clock (0), clock 1's slot supplies the id. GetOwnBuyerId converts this text
    // with toInt, so the slave text reads back as 0.
    OwnBuyerId = context_.SlaveMode
                     ? u"ESCLAVE"_s
                     : Text(context_.Clock(ActiveClock == 0 ? 1 : ActiveClock).Slot.BuyerId);
}

void TRecordingKlokScherm::SetLoginStatus(const QString& text)
{
    Record(u"SetLoginStatus(%1)"_s.arg(text));
    LoginStatus = text;
}

void TRecordingKlokScherm::SetCentralStatus(const QString& text)
{
    Record(u"SetCentralStatus(%1)"_s.arg(text));
    CentralStatus = text;
}

void TRecordingKlokScherm::RefreshHeader()
{
    Record(u"RefreshHeader()"_s);
}

void TRecordingKlokScherm::ClearClock(int clock, int endingTime)
{
    Record(u"ClearClock(%1, %2)"_s.arg(clock).arg(endingTime));
    // Puts the screen back to idle: no active clock, price 0, not started. The clock and
    // endingTime arguments are only recorded.
    ClearLots();
    ShownPrice = 0;
    ActiveClock = 0;
    ClockIsStarted = false;
}

void TRecordingKlokScherm::ClockStarted()
{
    Record(u"ClockStarted()"_s);
    ClockIsStarted = true;
}

void TRecordingKlokScherm::ShowBuyerAgreement(const QByteArray& buyerText, int clock,
                                              const QByteArray& clusterId, int price, int subNr)
{
    Record(u"ShowBuyerAgreement(%1, %2, %3, %4, %5)"_s.arg(Text(buyerText))
               .arg(clock)
               .arg(Text(clusterId))
               .arg(price)
               .arg(subNr));
    // The buyer is the second '#'-separated item, trimmed; for example "A# 1234 #B" gives "1234".
    // An item exactly equal to MINPRICE, or a clock that is not started, leaves Buyer unchanged. A
    // text with fewer than two items gives an empty Buyer.
    const QByteArrayList items = buyerText.split('#');
    if (ClockIsStarted && !items.contains("MINPRICE"))
        Buyer = items.value(1).trimmed();
}

void TRecordingKlokScherm::ShowPressStatus(int kind, const QString& text)
{
    Record(u"ShowPressStatus(%1, %2)"_s.arg(kind).arg(text));
}

void TRecordingKlokScherm::SetLanguage(int language)
{
    Record(u"SetLanguage(%1)"_s.arg(language));
}

void TRecordingKlokScherm::AddPauseLine(const QByteArray& text)
{
    Record(u"AddPauseLine(%1)"_s.arg(Text(text)));
}

void TRecordingKlokScherm::ShowGeneralMessage(int type, const QByteArray& text)
{
    Record(u"ShowGeneralMessage(%1, %2)"_s.arg(type).arg(Text(text)));
    // Only type 1 fills the message panel; other types are only recorded.
    if (type == 1)
        MessagePanel = text;
}

void TRecordingKlokScherm::StartPause()
{
    Record(u"StartPause()"_s);
}

void TRecordingKlokScherm::ShowLotData(int clock, int index, const QByteArray& data)
{
    Record(u"ShowLotData(%1, %2, %3)"_s.arg(clock).arg(index).arg(Text(data)));
    // Index 0 is the current lot and -1 the next lots. An empty current lot clears every lot
    // field, next lots and buyer included. Any other index is only recorded.
    if (index == 0 && data.isEmpty())
        ClearLots();
    else if (index == 0)
        LotData = data;
    else if (index == -1)
        NextLots = data;
}

void TRecordingKlokScherm::ClearScreen()
{
    Record(u"ClearScreen()"_s);
    // Besides the lots, both block marks go; the own buyer id and the statuses stay.
    ClearLots();
    BuyerBlocked = false;
    OwnBuyerRed = false;
}

void TRecordingKlokScherm::ClearLotDisplay()
{
    Record(u"ClearLotDisplay()"_s);
    ClearLots();
}

void TRecordingKlokScherm::ResetStatusPanels()
{
    Record(u"ResetStatusPanels()"_s);
    // Returns the panels to how they look before any connection: no buyer id, "--" as central
    // status, and quality -1 as before any report.
    OwnBuyerId.clear();
    CentralStatus = u"--"_s;
    Quality = -1;
    OwnBuyerRed = false;
}

void TRecordingKlokScherm::ShowConnectionQuality(int quality)
{
    Record(u"ShowConnectionQuality(%1)"_s.arg(quality));
    Quality = quality;
}

void TRecordingKlokScherm::ShowConnectionLost()
{
    Record(u"ShowConnectionLost()"_s);
    // A lost line shows as quality 0, the same value the Quality field uses for none.
    Quality = 0;
}

void TRecordingKlokScherm::ScreenClosing()
{
    Record(u"ScreenClosing()"_s);
}

void TRecordingKlokScherm::SetBuyerBlocked(bool blocked)
{
    Record(u"SetBuyerBlocked(%1)"_s.arg(blocked ? u"true"_s : u"false"_s));
    BuyerBlocked = blocked;
    // The panel turns red when this buyer is blocked or when the shared buy-key values say buying
    // is blocked. SetBuyerBlocked(false) therefore still leaves it red while BuyBlocked is set.
    OwnBuyerRed = blocked || engine::BuyKeyValues().BuyBlocked;
}

void TRecordingKlokScherm::ShowTransactions(const QByteArray& transactionData)
{
    Record(u"ShowTransactions(%1)"_s.arg(Text(transactionData)));
    Transactions = transactionData;
}

} // namespace farbidder::test
