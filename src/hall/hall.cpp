/*
 * Builds and runs the whole hall. The constructor makes the central service and wires its
 * callbacks to the clocks. Open then brings up, in order, the event log file, the catalogue, the
 * data store and data server, the central, one clock with its gateway and floor buyers per
 * configured gateway, the list pages and display over HTTP, an optional desk board and the admin
 * interface; last, it starts the clocks and runs the configured commands. Start calls Open and, if
 * any step fails, logs the error and calls Stop, which tears the parts down; the destructor calls
 * Stop as well.
 */
#include "hall/hall.h"

#include "hall/adminserver.h"
#include "hall/catalogue.h"
#include "hall/dataserver/dataserver.h"
#include "hall/dataserver/datastore.h"
#include "engine/precisetimer.h"
#include "hall/uinputboard.h"

namespace farbidder::hall {

using namespace Qt::StringLiterals;

namespace {

// Always returns false, so a caller can return its result as the failure of Open.
bool ListenFailed(const char* what, const QString& address, int port, const QString& reason,
                  QString& error)
{
    error = u"%1 cannot listen on %2:%3: %4"_s.arg(QString::fromLatin1(what), address)
                .arg(port)
                .arg(reason);
    return false;
}

} // namespace

THallEnvironment THallEnvironment::System()
{
    return {support::QtTimerFactory(), engine::PreciseTimerFactory(), support::SystemSteadyClock(),
            support::SystemClock()};
}

THall::THall(THallConfig config, THallEnvironment environment)
    : config_(std::move(config)), environment_(std::move(environment)), log_(environment_.Now),
      desk_(config_.Desk, log_)
{
    central_ = std::make_unique<THallCentral>(config_, log_, environment_.Timers);
    // A clock number with no clock counts as not open.
    central_->IsClockOpen = [this](int number) {
        const TAuctionClock* clock = Clock(number);
        return clock && !clock->IsClosed();
    };
    central_->OnMayNotBuy = [this](const QByteArray& buyer, int number) {
        // Number 0 stands for every clock, so the buyer is dropped from all of them; any other
        // number drops him only from that clock.
        for (ClockPlace& place : clocks_) {
            if (number == 0 || place.Clock->Settings().Clock == number)
                place.Clock->DropBuyer(buyer);
        }
    };
    central_->UseFaults(faults_, environment_.Ticks);
    DelayLines(central_->Server());
}

// Frames to a buyer leave to the millisecond as late as his line's fault says.
void THall::DelayLines(TBuyerServer& server)
{
    // The delay is looked up by buyer through faults_ when asked, instead of being fixed here.
    server.DelayLines(environment_.StepTimers, environment_.Ticks,
                      [this](QByteArrayView buyer) { return faults_.LineDelay.Of(buyer); });
}

THall::~THall()
{
    Stop();
}

TAuctionClock* THall::Clock(int number)
{
    // A linear search by clock number: the first clock with that number is returned, or null if
    // there is none.
    for (ClockPlace& place : clocks_) {
        if (place.Clock->Settings().Clock == number)
            return place.Clock.get();
    }
    return nullptr;
}

THallGateway* THall::Gateway(int number)
{
    for (ClockPlace& place : clocks_) {
        if (place.Clock->Settings().Clock == number)
            return place.Gateway.get();
    }
    return nullptr;
}

bool THall::Start(QString& error)
{
    // On failure, error holds Open's reason, and Stop undoes whatever Open had built by then.
    if (Open(error))
        return true;
    log_.Write("hall", error);
    Stop();
    return false;
}

bool THall::Open(QString& error)
{
    error = CheckHallConfig(config_);
    // A configuration error stops Open before any file or socket is opened. The event log file is
    // opened only when a path is configured.
    if (!error.isEmpty() ||
        (!config_.EventLog.isEmpty() && !log_.OpenFile(config_.EventLog, error)))
        return false;
    const std::optional<TCatalogue> catalogue = LoadCatalogue(config_.Catalogue, error);
    if (!catalogue)
        return false;

    // The store is made before the data server, which is given a reference to it; Stop resets them
    // in the reverse order.
    store_ = std::make_unique<TDataStore>();
    if (!store_->Open(config_.DataServer.Database, config_.Seed(), error))
        return false;
    dataServer_ = std::make_unique<TDataServer>(*store_);
    dataServer_->OnLog = [this](const QString& line) { log_.Write("hall", line); };
    if (!dataServer_->Listen(QHostAddress(config_.DataServer.Address),
                             static_cast<quint16>(config_.DataServer.Port)))
        return ListenFailed("data server", config_.DataServer.Address, config_.DataServer.Port,
                            dataServer_->ErrorString(), error);
    if (!central_->Open(error))
        return false;

    // Each gateway's clock gets the catalogue lots with its clock number, in catalogue order. If a
    // gateway fails to open, Open stops with that clock already in clocks_, and Stop tears it
    // down.
    for (const TGatewayConfig& gateway : config_.Gateways) {
        QList<THallLot> lots;
        for (const THallLot& lot : catalogue->Lots) {
            if (lot.Clock == gateway.Clock.Clock)
                lots.append(lot);
        }
        AddClock(gateway, std::move(lots));
        if (!clocks_.back().Gateway->Open(error))
            return false;
    }
    // Only the first lot with a missing clock is reported, and the search then stops, so one line
    // is logged however many such lots there are.
    for (const THallLot& lot : catalogue->Lots) {
        if (!Clock(lot.Clock)) {
            log_.Write("hall",
                       u"catalogue lots of clock %1 are left out: no such clock"_s.arg(lot.Clock));
            break;
        }
    }

    // The pages get the clock list through a function that builds it at each call from clocks_ as
    // it is then.
    pages_ = std::make_unique<TListPages>(config_.Lists.Path.toUtf8(), [this] {
        QList<const TAuctionClock*> clocks;
        for (const ClockPlace& place : clocks_)
            clocks.append(place.Clock.get());
        return clocks;
    });
    display_ = std::make_unique<THallDisplay>(config_.Display, log_);
    display_->Open();
    MakeDeskBoard();
    lists_ = std::make_unique<THttpServer>(
        [this](const THttpRequest& request) {
            // The display's page path is answered by the display; every other request goes to the
            // list pages.
            return request.Path == config_.Display.Page ? display_->Page()
                                                        : pages_->Answer(request);
        },
        environment_.Timers);
    if (!lists_->Listen(QHostAddress(config_.Lists.Address),
                        static_cast<quint16>(config_.Lists.Port)))
        return ListenFailed("list pages", config_.Lists.Address, config_.Lists.Port,
                            lists_->ErrorString(), error);
    log_.Write("hall", u"list pages at %1"_s.arg(config_.ListBaseUrl()));
    if (!OpenAdmin(error))
        return false;
    // The clocks start only after every server is listening. The configured commands run last,
    // through the same Execute the admin interface uses.
    for (ClockPlace& place : clocks_)
        place.Clock->Start();
    for (const QString& command : config_.Commands)
        Execute(command);
    return true;
}

bool THall::OpenAdmin(QString& error)
{
    // Port 0 means no admin interface, and Open goes on as a success.
    if (config_.Admin.Port == 0)
        return true;
    admin_ = std::make_unique<TAdminServer>([this](const QString& line) { return Execute(line); });
    if (!admin_->Listen(QHostAddress(config_.Admin.Address),
                        static_cast<quint16>(config_.Admin.Port)))
        return ListenFailed("admin interface", config_.Admin.Address, config_.Admin.Port,
                            admin_->ErrorString(), error);
    log_.Write("hall",
               u"admin commands on %1:%2"_s.arg(config_.Admin.Address).arg(config_.Admin.Port));
    return true;
}

// A desk with a board of its own: a slave clock on this machine is pointed at it.
void THall::MakeDeskBoard()
{
    // An empty device means no desk board. A board that cannot be made is logged with its reason,
    // and the hall goes on without it.
    if (config_.Desk.Device.isEmpty())
        return;
    deskBoard_ = std::make_unique<TUinputBoard>(config_.Desk.Buttons);
    if (!deskBoard_->WhyNot().isEmpty()) {
        log_.Write("desk", u"no board: "_s + deskBoard_->WhyNot());
        deskBoard_.reset();
        return;
    }
    // The desk holds a raw pointer to the board; Stop detaches the desk before it resets the
    // board.
    desk_.Attach([board = deskBoard_.get()](int button, bool down) { board->Set(button, down); });
    log_.Write("desk", u"its board is %1 (for the slave clock: FARBIDDER_BOARD_DEVICE=%1)"_s.arg(
                           deskBoard_->DevicePath()));
}

void THall::AddClock(const TGatewayConfig& config, QList<THallLot> lots)
{
    ClockPlace place;
    const int number = config.Clock.Clock;
    // Each clock draws from its own generator, so a fixed seed repeats the same sale whatever
    // the order in which the two clocks' lots happen to come.
    TFloorSettings floorSettings = config_.Floor;
    // Example: seed 7 gives clock 1 the seed 8 and clock 2 the seed 9. Seed 0 stays 0, so each
    // clock then draws from std::random_device.
    if (floorSettings.Seed != 0)
        floorSettings.Seed += static_cast<unsigned>(number);
    place.Floor = std::make_unique<TFloorBuyers>(floorSettings);
    // The clock's bid source captures this reference. ClockPlace owns the floor buyers through a
    // unique_ptr, so the object stays in place when clocks_ grows.
    TFloorBuyers& bidders = *place.Floor;
    place.Clock = std::make_unique<TAuctionClock>(
        config.Clock, std::move(lots),
        [&bidders](const THallLot& lot) { return bidders.BidsFor(lot); }, environment_.Timers,
        environment_.StepTimers, environment_.Ticks);
    place.Gateway = std::make_unique<THallGateway>(config, *place.Clock, log_);
    DelayLines(place.Gateway->Server());
    // The callbacks below capture these references; the clock and gateway live behind unique_ptrs,
    // so the references stay valid when clocks_ moves its places.
    TAuctionClock& clock = *place.Clock;
    THallGateway& gateway = *place.Gateway;
    gateway.BuyerOf = [this](QByteArrayView buyer) { return central_->LoggedInBuyer(buyer); };
    gateway.MayBuy = [this, number](QByteArrayView buyer) {
        return central_->MayBuy(buyer, number);
    };
    const QByteArray source = "clock " + QByteArray::number(number);
    // Logs the new lot, sends it to this clock's gateway and announces the offer to the central.
    clock.OnLot = [this, &gateway, number, source](const THallLot& lot) {
        log_.Write(source.constData(),
                   u"lot %1: %2, %3, %4 kg in %5 boxes, %6 from %7 down to %8"_s
                       .arg(QString::fromLatin1(lot.LotNumber), QString::fromLatin1(lot.Field(9)),
                            QString::fromLatin1(lot.Field(5)))
                       .arg(lot.WeightKg)
                       .arg(lot.Boxes)
                       .arg(QString::fromLatin1(lot.SalesType))
                       .arg(lot.StartPrice)
                       .arg(lot.MinPrice));
        gateway.SendLot();
        central_->AnnounceOffer(number, lot);
    };
    clock.OnStatus = [&gateway](const engine::TAuctionParameters& state) {
        gateway.SendStatus(state);
    };
    clock.OnSold = [this, &gateway, number, source](const THallLot& lot) {
        // A lot that is not sold is logged as withdrawn, at the price held in SoldPrice.
        log_.Write(source.constData(), lot.Outcome == TLotOutcome::Sold
                                           ? u"lot %1 sold to %2 at %3"_s
                                                 .arg(QString::fromLatin1(lot.LotNumber),
                                                      QString::fromLatin1(lot.BuyerCode))
                                                 .arg(lot.SoldPrice)
                                           : u"lot %1 withdrawn at its minimum price %2"_s
                                                 .arg(QString::fromLatin1(lot.LotNumber))
                                                 .arg(lot.SoldPrice));
        gateway.SendSale(lot);
        central_->AnnounceSale(number, lot);
    };
    clock.OnPressing = [&gateway](int home, int floor, const QByteArray& buyers) {
        gateway.SendPressing(home, floor, buyers);
    };
    clock.OnClosed = [this, &gateway, number, source] {
        log_.Write(source.constData(), u"auction closed"_s);
        gateway.SendLot();
        const QDateTime now = environment_.Now();
        // The closing time goes to the central as hours times 100 plus minutes, so 14:05 gives
        // 1405.
        central_->AnnounceClosed(number, now.time().hour() * 100 + now.time().minute());
    };
    clocks_.push_back(std::move(place));
}

void THall::Stop()
{
    admin_.reset();
    if (lists_)
        lists_->Close();
    for (ClockPlace& place : clocks_) {
        // Clears the status and close callbacks before the gateways close, so those two events
        // raised during teardown no longer reach a gateway or the central.
        place.Clock->OnStatus = nullptr;
        place.Clock->OnClosed = nullptr;
        place.Gateway->Close();
    }
    central_->Close();
    clocks_.clear();
    lists_.reset();
    pages_.reset();
    display_.reset();
    // The desk is detached before its board is freed, so it cannot call the freed board.
    desk_.Attach({});
    deskBoard_.reset();
    // The data server goes before the store it refers to.
    dataServer_.reset();
    store_.reset();
}

} // namespace farbidder::hall
