/*
 * Relays the followed clock's events to the hall displays and feeds the hall's push-button board
 * into the clock engine. The controller calls the IKlokSlaveRelay methods. Each method works out a
 * destination with Destination, captures the values it needs at that moment and hands a sender to
 * Relay. Relay queues the sender, which later runs against the controller's current hall protocol
 * object. Board presses reach the engine through TakeBoardPresses, which maps the board's first
 * chosen desk to a hall buyer through the controller's HallButtons. Construction registers the
 * relay with the controller, destruction unregisters it, and SetUpHall runs before each
 * connection.
 */
#include "client/slaverelay.h"

#include "client/clockcontroller.h"
#include "client/loginprocedure.h"
#include "support/clientsettings.h"

#include <array>
#include <utility>

namespace farbidder::app {

using namespace Qt::StringLiterals;
using protocol::TLocalApplicationType;

namespace {

// Removes and returns the first `count` "#"-separated fields of the text; a field the text does
// not have is empty.
template <size_t count> std::array<QByteArray, count> CutFields(QByteArray& text)
{
    // Example: with count 2, "A#B#C" gives "A" and "B" and leaves "C" in the text; "A" gives "A"
    // and an empty field and leaves the text empty.
    std::array<QByteArray, count> fields;
    for (QByteArray& field : fields) {
        const qsizetype end = text.indexOf('#');
        if (end < 0) {
            // Without another separator the remainder becomes the field and the text is emptied,
            // so every later field of the array stays empty.
            field = std::exchange(text, {});
            continue;
        }
        field = text.first(end);
        // The separator is removed with the field, so the next search starts at the next field.
        text.remove(0, end + 1);
    }
    return fields;
}

} // namespace

QByteArray TSlaveRelay::HallNetworkId(int clock)
{
    return "2201C" + QByteArray::number(clock);
}

int TSlaveRelay::FollowedClockOf(const QString& auctionCode)
{
    // The code is compared upper-cased, so "di" and "Di" also give 2; an empty code gives 1.
    return auctionCode.toUpper() == u"DI"_s ? 2 : 1;
}

// hallClock_ and followedClock_ are fixed here for the relay's life: Destination compares the
// active clock with hallClock_, and AcceptsClock compares with followedClock_.
TSlaveRelay::TSlaveRelay(TdmKlok& klok, const support::TRegInst& settings, TSlaveHallGroups groups,
                         const support::TimerFactory& timers)
    : klok_(klok), groups_(std::move(groups)), hallClock_(settings.HallClockNumber()),
      followedClock_(FollowedClockOf(settings.AuctionCode)), queue_(timers)
{
    // With the default 48 buttons, the first 48 characters of ActieveBanken become "1" and the
    // characters after them keep their value.
    devices::TQMX_48DI& board = klok_.LocalBuyers();
    // The board's 48 buttons are all in use: a hall that wires fewer leaves the others unpressed.
    board.ActieveBanken.replace(0, board.AantalKnoppen(), QByteArray(board.AantalKnoppen(), '1'));
    klok_.Context().BoardDescription = QString::fromLatin1(devices::TQMX_48DI::GetDescription());
    // The relay is registered only after the board is prepared, and the destructor clears the
    // registration so the controller does not keep a pointer to a destroyed relay.
    klok_.SetSlaveRelay(this);
}

TSlaveRelay::~TSlaveRelay()
{
    klok_.SetSlaveRelay(nullptr);
}

void TSlaveRelay::SetUpHall()
{
    protocol::TViloSqerlo_Local& hall = klok_.LocalClock();
    // A log-in after a log-out starts from a hall protocol without the last one's links.
    hall.CloseAllConnections();
    hall.MasterNetworkId = LocalBuyerId;
    hall.RegisterLocalIdentity(LocalBuyerId, TLocalApplicationType::Clock);
    // Both hall clocks are registered, each with its own multicast group, whichever clock is
    // followed, so Destination can send to either one.
    for (int clock : {1, 2}) {
        const QByteArray hallClock = HallNetworkId(clock);
        hall.RegisterApplication(LocalBuyerId, TLocalApplicationType::Clock, hallClock, {},
                                 clock == 1 ? groups_.Clock1 : groups_.Clock2, 0, 0);
        hall.LinkApplication(0, LocalBuyerId, TLocalApplicationType::Clock, hallClock);
    }
}

int TSlaveRelay::ActiveClock()
{
    // The active clock is read from the screen at every call, so a SetActiveClock takes effect at
    // the next relay.
    return klok_.Logic().Screen().GetActiveClock();
}

std::optional<QByteArray> TSlaveRelay::Destination()
{
    const int active = ActiveClock();
    // With hallClock_ 1, an active clock 2 goes to HallNetworkId(2), while an active clock 1 or 0
    // gives nullopt and nothing is relayed.
    if (active == hallClock_ || (active != 1 && active != 2))
        return std::nullopt;
    return HallNetworkId(active);
}

bool TSlaveRelay::ShowBuyerName() const
{
    return klok_.Engine().Params.BuyerDisplayType == 1;
}

QByteArray TSlaveRelay::HallBuyerOfDesk(int desk) const
{
    // The "=" in the prefix keeps desk 1 from matching an entry of desk 12. For desk 7, an entry
    // "7=ABC" gives "ABC". The first matching entry wins, and no match gives an empty id.
    const QString name = QString::number(desk) + u'=';
    for (const QString& pair : klok_.HallButtons) {
        if (pair.startsWith(name))
            return pair.sliced(name.size()).toLatin1();
    }
    return {};
}

void TSlaveRelay::Relay(THallRelayKind kind, const QByteArray& key,
                        std::function<void(protocol::TViloSqerlo_Local& hall)> send)
{
    // The hall protocol object is looked up when the queue runs the sender, not when the sender is
    // submitted; the callers capture their other values at submit time.
    queue_.Submit(kind, key, [this, send = std::move(send)] { send(klok_.LocalClock()); });
}

void TSlaveRelay::TakeBoardPresses()
{
    devices::TQMX_48DI& board = klok_.LocalBuyers();
    // FirstChosen stays -1 until the board has chosen a desk; until then the buyer id already on
    // the engine is left as it is.
    if (board.FirstChosen() != -1)
        klok_.Engine().SetHallBuyerId(HallBuyerOfDesk(board.FirstChosen()));
    // The count is passed on every time, so zero presses also reach the engine.
    klok_.Engine().SetHallPressCount(board.AantalGedrukt());
}

// The central system learns that this slave now watches the clock of the message.
void TSlaveRelay::GatewaySetUp(int clock)
{
    const int active = ActiveClock();
    // A message for the clock that is already active changes nothing and sends nothing.
    if (active == clock)
        return;
    const TLoginValues& login = klok_.Login;
    protocol::TVILOSqErLo& component = klok_.Component();
    // Two changes are sent: first from the active clock to clock 0, then from the active clock to
    // the message's clock.
    component.SendClockChange(login.CentralNetworkId, login.OwnBuyerNetworkId, active, 0, false);
    component.SendClockChange(login.CentralNetworkId, login.OwnBuyerNetworkId, active, clock,
                              false);
}

void TSlaveRelay::ActiveClockClosed(int clock)
{
    const TLoginValues& login = klok_.Login;
    klok_.Component().SendClockChange(login.CentralNetworkId, login.OwnBuyerNetworkId, clock, 0,
                                      false);
    // Clock 0 on the screen makes Destination return nullopt, so nothing more is relayed until a
    // clock is set again.
    klok_.Logic().Screen().SetActiveClock(0);
}

void TSlaveRelay::CreditLimit(const QByteArray& buyerId, bool locked, int limit)
{
    // The key holds both the hall clock and the buyer, so each buyer's limit is queued under its
    // own key.
    if (const auto hallClock = Destination())
        Relay(THallRelayKind::LimitUpdate, *hallClock + '/' + buyerId,
              [=, clock = *hallClock](auto& hall) {
                  // The limit goes out as a double, and the flag sent is the inverse of locked.
                  hall.SendLimitUpdate(clock, buyerId, static_cast<double>(limit), !locked, {});
              });
}

void TSlaveRelay::KlokStart()
{
    if (const auto hallClock = Destination())
        Relay(THallRelayKind::BuyerInfo, *hallClock,
              [clock = *hallClock, active = ActiveClock(), shown = ShowBuyerName()](auto& hall) {
                  // An empty code and name go out at the clock start; Winnaar later sends the real
                  // ones.
                  hall.SendBuyerInfo(clock, active, {}, {}, shown);
              });
    devices::TQMX_48DI& board = klok_.LocalBuyers();
    board.SetEnabled(true);
    // Mode 0 is the board's idle mode. Leaving it zeroes the engine's count first, and mode 1 then
    // forgets earlier choices and latched presses.
    if (board.PressMode() == 0) {
        klok_.Engine().SetHallPressCount(0);
        board.SetPressMode(1);
    }
}

void TSlaveRelay::KlokStap()
{
    // The board's presses reach the engine at every step, before the step's price is queued.
    TakeBoardPresses();
    if (const auto hallClock = Destination())
        Relay(THallRelayKind::Price, *hallClock,
              [clock = *hallClock, active = ActiveClock(), price = klok_.Engine().Params.Price](
                  auto& hall) { hall.SendPrice(clock, active, price); });
}

void TSlaveRelay::BeforeBolIndicatie()
{
    // From the first dot on, a hall buyer who lets go between two polls still counts.
    klok_.LocalBuyers().SetPressMode(2);
    // Taking the presses right after the switch hands the engine the state of the last poll; the
    // polls after it run in mode 2.
    TakeBoardPresses();
}

void TSlaveRelay::AfterBolIndicatie(int indication)
{
    const engine::TAuctionParameters& status = klok_.Engine().Params;
    // The dot status is relayed only while the price stands at the minimum price.
    if (status.Price != status.MinPrice)
        return;
    if (const auto hallClock = Destination())
        Relay(THallRelayKind::DotStatus, *hallClock,
              [=, clock = *hallClock, active = ActiveClock()](auto& hall) {
                  hall.SendDotStatus(clock, active, indication);
              });
}

void TSlaveRelay::Winnaar(const QByteArray& buyer, int price)
{
    const auto hallClock = Destination();
    if (!hallClock)
        return;
    // A copy is needed because CutFields takes the fields out of the text it is given. Example:
    // "B12#Name#x" gives code "B12" and name "Name", and the rest "x" is not used.
    QByteArray rest = buyer;
    const auto [code, name] = CutFields<2>(rest);
    // The active clock is read once, so both relays carry the same clock.
    const int active = ActiveClock();
    // The sale's price takes the place of a step's price still waiting: it is the newer.
    Relay(THallRelayKind::BuyerInfo, *hallClock,
          [=, clock = *hallClock, code = code, name = name, shown = ShowBuyerName()](auto& hall) {
              hall.SendBuyerInfo(clock, active, code, name, shown);
          });
    Relay(THallRelayKind::Price, *hallClock,
          [=, clock = *hallClock](auto& hall) { hall.SendPrice(clock, active, price); });
}

// The lot data begins with the auction's four fields: auction name, auction code, sale code
// and sale name; the displays take them apart from the lot itself.
void TSlaveRelay::Lot(const QByteArray& lotData)
{
    const auto hallClock = Destination();
    if (!hallClock)
        return;
    // Example: "AN#AC#SC#SN#lot" leaves "lot" as the current lot; with only the four fields, or
    // fewer, the lot is empty.
    QByteArray lot = lotData;
    const auto [auctionName, auctionCode, salesCode, salesName] = CutFields<4>(lot);
    const int active = ActiveClock();
    // Structured bindings are captured by name: clang before 16 cannot capture them implicitly.
    Relay(THallRelayKind::AuctionInfo, *hallClock,
          [=, clock = *hallClock, auctionName = auctionName, auctionCode = auctionCode,
           salesCode = salesCode, salesName = salesName](auto& hall) {
              hall.SendAuctionInfo(clock, active, auctionName, auctionCode, salesCode, salesName);
          });
    // The auction info is queued before the lot that follows it.
    Relay(THallRelayKind::Currentlot, *hallClock,
          [=, clock = *hallClock](auto& hall) { hall.SendCurrentlot(clock, active, lot); });
}

void TSlaveRelay::NextLots(const QByteArray& nextLotData)
{
    // The list of next lots is relayed as it came, without being split.
    if (const auto hallClock = Destination())
        Relay(THallRelayKind::Nextlots, *hallClock,
              [=, clock = *hallClock, active = ActiveClock()](auto& hall) {
                  hall.SendNextlots(clock, active, nextLotData);
              });
}

void TSlaveRelay::GeneralMessage(const QByteArray& text, int msgType, int msgId)
{
    if (const auto hallClock = Destination())
        // Messages of another type or id are other messages: a lot's own text must not wipe out
        // the auctioneer's announcement.
        Relay(THallRelayKind::Clockmessage,
              *hallClock + '/' + QByteArray::number(msgType) + '/' + QByteArray::number(msgId),
              [=, clock = *hallClock, active = ActiveClock()](auto& hall) {
                  hall.SendClockmessage(LocalBuyerId, clock, active, msgType, msgId, text);
              });
}

void TSlaveRelay::BoardPress(int desk)
{
    // Outside a running clock every board report is ignored, including the zeroing.
    if (klok_.Engine().Params.Mode != engine::TKlokStatus::ksRunning)
        return;
    // A negative desk zeroes the engine's hall press count. Any other desk makes the relay take
    // the board's counts again; the desk number itself is not used, because TakeBoardPresses reads
    // the board's first chosen desk.
    if (desk < 0)
        klok_.Engine().SetHallPressCount(0);
    else
        TakeBoardPresses();
}

std::unique_ptr<TSlaveRelay> StartSlaveMode(TdmKlok& klok, TLoginProcedure& login,
                                            const support::TRegInst& settings,
                                            TSlaveHallGroups groups)
{
    // Without the slave setting nothing is created, and the login gets no hall set-up.
    if (!settings.Slave)
        return nullptr;
    auto relay = std::make_unique<TSlaveRelay>(klok, settings, std::move(groups));
    // The login keeps a plain pointer to the relay, so the caller must keep the returned relay
    // alive for as long as the login may run SetUpHallNetwork.
    login.SetUpHallNetwork = [hall = relay.get()] { hall->SetUpHall(); };
    return relay;
}

} // namespace farbidder::app
