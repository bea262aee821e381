/*
 * Runs one clock's gateway for off-site buyers. The constructor wires the buyer server's group,
 * line-check and join callbacks; incoming confirmations and lot requests come back through
 * Receive, and the Send methods push the clock's state out as messages of the one registered
 * group. Every outgoing message passes through SendGroup, which stamps the sender id and auction
 * code and sends nothing while the gateway is silent. Fan-out goes through Targets, so only buyers
 * who have joined this server and are known to BuyerOf are reached. Admin blocks live in blocks_,
 * keyed by upper-cased network id, and override the buyer record's own blocked flag.
 */
#include "hall/hallgateway.h"

#include "engine/manageroutlet.h"
#include "engine/enginegroup.h"
#include "engine/partaccess.h"

namespace farbidder::hall {

using namespace Qt::StringLiterals;
using protocol::TClockApplicationType;
namespace parts = engine::parts;
namespace trigger = engine::trigger;

namespace {

// Kinds of general message as the buyer's screen shows them.
constexpr int kPanelMessage = 1;
constexpr int kSpecificationMessage = 2;

// "Vente terminée" in 8-bit text.
constexpr char kSaleEnded[] = "Vente termin\xe9"
                              "e";

// Species, size, presentation and quality, then "#" and the weight.
QByteArray SpecificationOf(const THallLot& lot)
{
    const QByteArrayList parts{lot.Field(9), lot.Field(10), lot.Field(12), lot.Field(18)};
    // Example: the four fields "A", "B", "C", "D" and the weight "120" give "A B C D#120".
    return parts.join(' ') + '#' + lot.Field(13);
}

QByteArray PriceText(int cents)
{
    // Whole units, then the remainder padded to two digits: 1095 gives "10.95" and 105 gives
    // "1.05".
    return QByteArray::number(cents / 100) + '.' +
           QByteArray::number(std::abs(cents % 100)).rightJustified(2, '0');
}

// Next lots: lot, boat, species, size, quality, presentation, boxes, weight; transactions add
// the buyer and the price.
QByteArray RecordsText(const QList<const THallLot*>& lots, bool withSale)
{
    QByteArrayList records;
    for (const THallLot* lot : lots) {
        QByteArrayList fields{lot->LotNumber, lot->Field(5),  lot->Field(9),  lot->Field(10),
                              lot->Field(18), lot->Field(12), lot->Field(14), lot->Field(13)};
        if (withSale)
            fields << lot->BuyerCode << PriceText(lot->SoldPrice);
        // Fields within a record are joined by '#' and records by '|': two lots give
        // "lot#…|lot#…", each with eight fields, or ten when withSale adds the buyer code and the
        // price.
        records.append(fields.join('#'));
    }
    return records.join('|');
}

} // namespace

THallGateway::THallGateway(const TGatewayConfig& config, TAuctionClock& clock, TEventLog& log)
    : config_(config), clock_(clock), log_(log),
      name_("gateway " + QByteArray::number(config.Clock.Clock)),
      server_(name_.constData(), config.NetworkId, TClockApplicationType::GEngine, log)
{
    protocol::TVILOSqErLo& c = server_.Component();
    // The group callback keeps only the sender, the parts and the trigger; Receive dispatches on
    // the trigger alone.
    group_ = &engine::RegisterOmhoogDraaiGroup(
        c, [this](int, const QByteArray& sender, const QByteArray&,
                  messaging::TQMXMessagePartsCollection& values, const QByteArray& trigger,
                  const QByteArray&, int) { Receive(sender, values, trigger); });
    server_.RouteToBuyers(engine::OmhoogDraaiGroupName);
    c.OnLineCheck = [this](const QByteArray& sender, const QByteArray&, const QByteArray& cluster,
                           const QByteArray& buyer,
                           int lastTime) { AnswerLineCheck(sender, cluster, buyer, lastTime); };
    // While silent, the server ignores every line, so nothing is read even though the connections
    // stay up.
    server_.Ignores = [this](QByteArrayView) { return mode_ == TMode::Silent; };
    server_.OnJoined = [this](const QByteArray& buyer) {
        // A buyer unknown to BuyerOf stays joined and is only logged; while BuyerOf is unset,
        // every join is logged. Targets later leaves him out of every send.
        if (!BuyerOf || !BuyerOf(buyer))
            log_.Write(name_.constData(), u"%1 is not logged in at the central system"_s.arg(
                                              QString::fromLatin1(buyer)));
    };
}

THallGateway::~THallGateway() = default;

bool THallGateway::Open(QString& error)
{
    return server_.Listen(config_.Address, config_.Port, error);
}

void THallGateway::Close()
{
    server_.Close();
}

QString THallGateway::Describe(TMode mode)
{
    static constexpr const char* kModes[] = {"works", "refuses connections", "is silent"};
    // The array follows the enum's order, so Working, Refusing and Silent index entries 0, 1 and
    // 2.
    return QString::fromLatin1(kModes[static_cast<int>(mode)]);
}

bool THallGateway::SetMode(TMode mode, QString& error)
{
    // Same mode: nothing to do and no log line.
    if (mode == mode_)
        return true;
    // Leaving Refusing reopens the port first; if listening fails, the mode stays Refusing and
    // error holds the reason. Example: going from Refusing to Silent opens the port and then
    // ignores the lines, while going from Silent to Refusing closes it.
    if (mode_ == TMode::Refusing && !Open(error))
        return false;
    if (mode == TMode::Refusing)
        Close();
    mode_ = mode;
    // Logs, for example, "refuses connections (fault)" or "works again".
    log_.Write(name_.constData(),
               Describe(mode) + (mode == TMode::Working ? u" again"_s : u" (fault)"_s));
    return true;
}

void THallGateway::DropLines()
{
    server_.DropAll();
}

// A buyer who is not logged in gets no answer: his line must not look good while his lot
// requests are refused.
void THallGateway::AnswerLineCheck(const QByteArray& sender, const QByteArray& cluster,
                                   const QByteArray& buyer, int lastTime)
{
    // A silent gateway answers no line check either.
    if (mode_ == TMode::Silent || !BuyerOf || !BuyerOf(sender))
        return;
    server_.Component().SendLineCheckAnswer(sender, cluster, buyer, lastTime);
}

void THallGateway::Receive(const QByteArray& sender, messaging::TQMXMessagePartsCollection& values,
                           const QByteArray& trigger)
{
    // Other triggers of the group are ignored.
    if (trigger == trigger::Bevestiging)
        Confirm(sender, values);
    else if (trigger == trigger::Lot)
        AnswerLotRequest(sender);
}

void THallGateway::Confirm(const QByteArray& sender,
                           const messaging::TQMXMessagePartsCollection& values)
{
    const THallBuyer* buyer = BuyerOf ? BuyerOf(sender) : nullptr;
    // Refusals are checked in order: an unknown buyer first, then MayBuy (an unset MayBuy counts
    // as not allowed), then a nonzero block from BlockOf. The first that applies becomes the
    // reason.
    const char* refusal = !buyer                        ? "not logged in"
                          : !(MayBuy && MayBuy(sender)) ? "not allowed to buy"
                          : BlockOf(sender) != 0        ? "blocked"
                                                        : nullptr;
    // The parts are read before the refusal is acted on, because the initial flag decides whether
    // a refusal is logged.
    TConfirmation confirmation;
    confirmation.Cluster = sender;
    confirmation.ButtonPress = parts::Number(values, "ButtonPress");
    confirmation.Initial = parts::Flag(values, "InitieleKoop");
    confirmation.ReleaseTime = parts::Number(values, "ReleaseTime");
    confirmation.StepName = parts::Text(values, "MsgIdentification");
    if (refusal) {
        if (confirmation.Initial)
            log_.Write(name_.constData(),
                       u"press of %1 refused: %2"_s.arg(QString::fromLatin1(sender),
                                                        QString::fromLatin1(refusal)));
        // Whatever he held before no longer counts either.
        clock_.DropBuyer(sender);
        return;
    }
    // The code and short name come from the logged-in buyer's record, not from the message.
    confirmation.BuyerCode = buyer->BuyCode;
    confirmation.BuyerName = buyer->NameShort;
    // A slave clock presses for the hall buyers on its board and says how many press.
    const int hallBuyers = parts::Number(values, "TotalBuyers");
    // The board count appears in the log only when more than one buyer presses, for example ", 3
    // pressing on the hall's board".
    if (confirmation.Initial)
        log_.Write(name_.constData(),
                   u"press of %1 (%2) at %3, %4 ms%5"_s
                       .arg(QString::fromLatin1(buyer->BuyCode), QString::fromLatin1(sender),
                            QString::fromLatin1(confirmation.StepName))
                       .arg(confirmation.ReleaseTime)
                       .arg(hallBuyers > 1 ? u", %1 pressing on the hall's board"_s.arg(hallBuyers)
                                           : QString()));
    clock_.Confirm(confirmation);
}

void THallGateway::SendGroup(const QByteArray& buyer, const char* trigger, const PartFiller& fill)
{
    if (mode_ == TMode::Silent)
        return;
    // The outlet sends one group message to one buyer; SenderID and Auction are put before fill
    // runs, so every message carries them.
    engine::TManagerOutlet outlet(server_.Component());
    outlet.Send(*group_, trigger, buyer, [&](messaging::TQMXMessagesCollectionItem& message) {
        parts::PutText(message.messageparts, "SenderID", server_.Component().MasterNetworkId);
        parts::PutText(message.messageparts, "Auction", config_.Clock.AuctionCode);
        fill(message.messageparts);
    });
}

QByteArrayList THallGateway::Targets(const QByteArray& target)
{
    QByteArrayList buyers;
    for (const QByteArray& buyer : server_.Joined()) {
        // "ALL" matches every joined buyer, and any other target matches one network id. Both are
        // compared case-insensitively, so "all" works too.
        const bool wanted = target.compare("ALL", Qt::CaseInsensitive) == 0 ||
                            target.compare(buyer, Qt::CaseInsensitive) == 0;
        // Joined buyers who are not logged in at the central system are left out; with BuyerOf
        // unset, the list is empty.
        if (wanted && BuyerOf && BuyerOf(buyer))
            buyers.append(buyer);
    }
    return buyers;
}

void THallGateway::SendToAll(const char* trigger, const PartFiller& fill)
{
    for (const QByteArray& buyer : Targets("ALL"))
        SendGroup(buyer, trigger, fill);
}

void THallGateway::AnswerLotRequest(const QByteArray& buyer)
{
    // The refusal is logged, but the buyer gets no answer.
    if (!BuyerOf || !BuyerOf(buyer)) {
        log_.Write(name_.constData(),
                   u"lot request of %1 refused: not logged in"_s.arg(QString::fromLatin1(buyer)));
        return;
    }
    // A buyer asking for the lot gets the full picture in this order: block status, current lot,
    // next lots, price brackets, then the status.
    SendBlock(buyer);
    SendLotTo(buyer);
    SendNextLotsTo(buyer);
    SendGroup(buyer, trigger::Fourchettes, [this](auto& values) {
        parts::PutText(values, "Fourchettes", config_.Clock.Brackets);
    });
    // Mode 0: the buyer takes the parameters over without starting or stopping his clock.
    engine::TAuctionParameters state = clock_.State();
    state.Mode = engine::TKlokStatus::ksNone;
    state.SalesTypeInterval = 0;
    SendStatusTo(buyer, state);
}

int THallGateway::BlockOf(const QByteArray& buyer) const
{
    // An admin setting wins, even 0, which frees a buyer whose record says Blocked; otherwise the
    // record's flag gives 1 or 0.
    const auto it = blocks_.constFind(buyer.toUpper());
    if (it != blocks_.constEnd())
        return *it;
    const THallBuyer* known = BuyerOf ? BuyerOf(buyer) : nullptr;
    return known && known->Blocked ? 1 : 0;
}

void THallGateway::SendBlock(const QByteArray& buyer)
{
    const THallBuyer* known = BuyerOf ? BuyerOf(buyer) : nullptr;
    const int mode = BlockOf(buyer);
    SendGroup(buyer, trigger::BlockStatus, [&](auto& values) {
        parts::PutNumber(values, "BlockMode", mode);
        // An unknown buyer's block status carries an empty buyer id.
        parts::PutText(values, "KoperID", known ? known->BuyCode : QByteArray());
    });
}

void THallGateway::SetBlock(const QByteArray& target, int mode)
{
    for (const QByteArray& buyer : Targets(target)) {
        // Only buyers who are on the line and logged in get an entry, so a block set for "ALL"
        // does not reach buyers who join later.
        blocks_[buyer.toUpper()] = mode;
        SendBlock(buyer);
        // Any nonzero block also drops whatever the buyer holds in the lot on the clock.
        if (mode != 0)
            clock_.DropBuyer(buyer);
    }
}

QByteArray THallGateway::LotText(const THallLot& lot) const
{
    // The lot's fields are copied and the auction and sale codes replaced by this gateway's;
    // lot.Fields must reach both indices.
    QByteArrayList fields = lot.Fields;
    fields[hallfield::AuctionCode] = config_.Clock.AuctionCode;
    fields[hallfield::SaleCode] = config_.SaleCode;
    return fields.join('#') + kLotDataEnd;
}

void THallGateway::SendLotTo(const QByteArray& buyer)
{
    // With no current lot, both parts go out empty.
    const THallLot* lot = clock_.CurrentLot();
    SendGroup(buyer, trigger::Lot, [this, lot](auto& values) {
        parts::PutText(values, "LotNumber", lot ? lot->LotNumber : QByteArray());
        parts::PutText(values, "LotData", lot ? LotText(*lot) : QByteArray());
    });
}

void THallGateway::SendNextLotsTo(const QByteArray& buyer)
{
    // Built once from the list NextLots(3) returns, without sale fields, and then sent to each
    // buyer.
    const QByteArray next = RecordsText(clock_.NextLots(3), false);
    SendGroup(buyer, trigger::NextLots,
              [&next](auto& values) { parts::PutText(values, "NextLotData", next); });
}

void THallGateway::SendLot()
{
    // A block for one lot ends with it.
    for (auto it = blocks_.begin(); it != blocks_.end();) {
        // Entries of mode 3 are erased before the new lot goes out, so BlockOf falls back to the
        // buyer record's flag for those buyers.
        if (*it == 3)
            it = blocks_.erase(it);
        else
            ++it;
    }
    for (const QByteArray& buyer : Targets("ALL")) {
        SendLotTo(buyer);
        SendNextLotsTo(buyer);
    }
    // The screen's specification line with the weight on offer, or the end of the sale in its
    // message panel.
    if (const THallLot* lot = clock_.CurrentLot())
        SendGeneralMessage("ALL", SpecificationOf(*lot), 0, kSpecificationMessage);
    else
        SendGeneralMessage("ALL", kSaleEnded, 0, kPanelMessage);
}

void THallGateway::SendStatusTo(const QByteArray& buyer, const engine::TAuctionParameters& state)
{
    // Each field of the state goes into a part of its own, with Mode and Direction sent as their
    // integer values.
    SendGroup(buyer, trigger::Status, [&state](messaging::TQMXMessagePartsCollection& values) {
        parts::PutText(values, "MsgIdentification", state.MsgIdentification);
        parts::PutText(values, "LotNumber", state.LotNumber);
        parts::PutNumber(values, "Price", state.Price);
        parts::PutNumber(values, "PriceDecimals", state.PriceDecimals);
        parts::PutNumber(values, "Currency", state.Currency);
        parts::PutNumber(values, "Mode", static_cast<int>(state.Mode));
        parts::PutNumber(values, "Direction", static_cast<int>(state.Direction));
        parts::PutText(values, "SalesType", state.SalesType);
        parts::PutNumber(values, "MinPrice", state.MinPrice);
        parts::PutNumber(values, "StepSize", state.StepSize);
        parts::PutNumber(values, "ClockSpeed", state.ClockSpeed);
        parts::PutNumber(values, "MinimumIndication", state.MinimumIndication);
        parts::PutNumber(values, "SalesTypeInterval", state.SalesTypeInterval);
        parts::PutNumber(values, "SnapProtection", state.SnapProtection);
        parts::PutNumber(values, "SalesPriceInterval", state.SalesPriceInterval);
        parts::PutText(values, "BuyerNo", state.BuyerNo);
        parts::PutText(values, "BuyerCluster", state.BuyerCluster);
        parts::PutNumber(values, "BuyerDisplayType", state.BuyerDisplayType);
        parts::PutNumber(values, "AfnameAantal", state.AfnameAantal);
    });
}

void THallGateway::SendStatus(const engine::TAuctionParameters& state)
{
    for (const QByteArray& buyer : Targets("ALL"))
        SendStatusTo(buyer, state);
}

void THallGateway::SendSale(const THallLot& lot)
{
    SendToAll(trigger::Winnaar, [&lot](auto& values) {
        parts::PutText(values, "LotNumber", lot.LotNumber);
        parts::PutText(values, "Clusterid", lot.BuyerCluster);
        parts::PutText(values, "Buyer", lot.BuyerText());
        parts::PutNumber(values, "Prijs", lot.SoldPrice);
        // Boxes are counted as taken only when the outcome is Sold; otherwise 0 is sent.
        parts::PutNumber(values, "AfnameAantal", lot.Outcome == TLotOutcome::Sold ? lot.Boxes : 0);
    });
    // Built once from clock_.Transactions(3) with the sale fields, then the same text goes to
    // every buyer.
    const QByteArray transactions = RecordsText(clock_.Transactions(3), true);
    SendToAll(trigger::Transactie, [&](auto& values) {
        parts::PutText(values, "LotNumber", lot.LotNumber);
        parts::PutText(values, "TransData", transactions);
    });
}

void THallGateway::SendPressing(int home, int floor, const QByteArray& buyers)
{
    SendToAll(trigger::DrukkendeKopers, [&](auto& values) {
        // Home buyers and floor buyers are counted separately; buyers carries the list as given.
        parts::PutNumber(values, "AantalThuiskopers", home);
        parts::PutNumber(values, "AantalZaalkopers", floor);
        parts::PutText(values, "KoperLijst", buyers);
    });
}

void THallGateway::SendGeneralMessage(const QByteArray& target, const QByteArray& text, int type,
                                      int id)
{
    // Each matching buyer gets a message of his own; a target that matches no logged-in joined
    // buyer sends nothing.
    for (const QByteArray& buyer : Targets(target))
        SendGroup(buyer, trigger::GeneralMessage, [&](auto& values) {
            parts::PutText(values, "Text", text);
            parts::PutNumber(values, "MsgType", type);
            parts::PutNumber(values, "MsgId", id);
        });
}

} // namespace farbidder::hall
