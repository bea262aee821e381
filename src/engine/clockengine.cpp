/*
 * The off-site buyer engine's setup and message plumbing: building the system environment, linking
 * to a message manager, adding routes to the gateway, sending group messages, and dispatching
 * received ones by trigger name to the Handle methods. Linking as role 2 makes the engine the buy
 * key's receiver, and the destructor removes it only while it is still the owner. Outgoing
 * messages go through outlet_, which linking always replaces with a manager outlet, so SetOutlet
 * takes effect only after the link. Every message gets the manager's MasterNetworkId as SenderID
 * before the caller's parts, and Manager() throws when no manager is linked.
 */
#include "engine/clockengine.h"

#include "engine/buykeyvalues.h"
#include "engine/manageroutlet.h"
#include "engine/enginegroup.h"
#include "engine/partaccess.h"
#include "engine/precisetimer.h"
#include "support/logdirectory.h"

#include <QCoreApplication>
#include <algorithm>
#include <limits>
#include <stdexcept>

namespace farbidder::engine {

using namespace parts;

TEngineEnvironment TEngineEnvironment::System()
{
    TEngineEnvironment environment;
    environment.Timers = support::QtTimerFactory();
    environment.StepTimers = PreciseTimerFactory();
    environment.Ticks = support::SystemSteadyClock();
    environment.Now = support::SystemClock();
    environment.LogDirectory = support::LogDirectory();
    // Arguments are taken only when a QCoreApplication exists; otherwise they stay empty. mid(1)
    // drops the program name.
    if (QCoreApplication::instance())
        environment.Arguments = QCoreApplication::arguments().mid(1);
    return environment;
}

// These initialisers read environment_, not the moved-from parameter, which relies on environment_
// being declared before log_, stepTimer_ and debounce_. lastStepTick_ starts at construction time.
TOmhoogDraaiEngine::TOmhoogDraaiEngine(TEngineEnvironment environment)
    : environment_(std::move(environment)), log_(environment_.LogDirectory, environment_.Now),
      stepTimer_(environment_.StepTimers, environment_.Ticks), debounce_(environment_.Timers()),
      lastStepTick_(environment_.Ticks())
{
    // Both callbacks capture this; the destructor clears them before the members are destroyed.
    stepTimer_.OnTick = [this] { ClockStep(); };
    debounce_->OnTimeout = [this] { DebounceElapsed(); };
}

TOmhoogDraaiEngine::~TOmhoogDraaiEngine()
{
    // Timers are stopped and their callbacks cleared first, so no timeout can reach an engine
    // being destroyed.
    stepTimer_.Disable();
    stepTimer_.OnTick = nullptr;
    debounce_->Stop();
    debounce_->OnTimeout = nullptr;
    // The buy key outlives the engine; it must not call into a freed one.
    if (BuyKeyValues().CallbackOwner == this) {
        // Only the owner clears the callback, so an engine that linked later keeps its own.
        BuyKeyValues().Callback = nullptr;
        BuyKeyValues().CallbackOwner = nullptr;
    }
}

void TOmhoogDraaiEngine::LinkMessageManager(messaging::TQMXMessageManager& manager, int role,
                                            const QByteArray& auction)
{
    auction_ = auction;
    // Only role 2 takes the buy key; other roles leave any existing callback and key code as they
    // are.
    if (role == OffSiteBuyerRole) {
        BuyKeyValues().Callback = [this](quint16 key, TDrukKnopState state) {
            KeyStateChanged(key, state);
        };
        BuyKeyValues().CallbackOwner = this;
        SetDrukToets(TBuyKeyValues::SpaceBar);
    }
    manager_ = &manager;
    // Replaces any outlet set before the link.
    outlet_ = std::make_unique<TManagerOutlet>(manager);
    RegisterOmhoogDraaiGroup(manager, [this](int, const QByteArray&, const QByteArray&,
                                             messaging::TQMXMessagePartsCollection& parts,
                                             const QByteArray& triggerName, const QByteArray&,
                                             int) { ReceiveGroupMessage(parts, triggerName); });
    // Any argument containing RAW in any case, such as "-raw" or "RAWLOG", switches raw logging
    // on.
    const bool raw = std::any_of(
        environment_.Arguments.begin(), environment_.Arguments.end(), [](const QString& argument) {
            return argument.contains(QLatin1String("RAW"), Qt::CaseInsensitive);
        });
    if (raw)
        HookRawFrames(manager);
}

// The old handler is moved into the new lambda, which owns it and calls it after each log line.
void TOmhoogDraaiEngine::HookRawFrames(messaging::TQMXMessageManager& manager)
{
    // Whatever the owner hooked before keeps getting the frames too.
    manager.OnRawdataLog = [this, previous = std::move(manager.OnRawdataLog)](
                               messaging::TQMXDataDirection direction,
                               const QByteArray& sourceAddress, int sourcePort,
                               const QByteArray& frame) {
        static constexpr const char* kPrefixes[] = {"<-- ", "--> ", "--- "};
        // Direction values 0, 1 and 2 pick their prefix; any other value is logged with "--- ".
        const auto index = static_cast<size_t>(direction);
        QByteArray line(index < std::size(kPrefixes) ? kPrefixes[index] : "--- ");
        line += sourceAddress;
        line += ' ';
        line += frame;
        log_.Write(line);
        if (previous)
            previous(direction, sourceAddress, sourcePort, frame);
    };
}

void TOmhoogDraaiEngine::SetDrukToets(quint16 key)
{
    // The engine's copy and the shared value are set together, so both always hold the same key
    // code.
    drukToets_ = key;
    BuyKeyValues().KeyCode = key;
}

bool TOmhoogDraaiEngine::SetDenderTijd(int milliseconds)
{
    // Zero is accepted; -1 returns false and keeps the previous time.
    if (milliseconds < 0)
        return false;
    denderTijd_ = milliseconds;
    return true;
}

void TOmhoogDraaiEngine::SetFourchettesDesPrixData(const QByteArray& text)
{
    fourchettesData_ = text;
    // Each piece the parser hands to the callback is reported to the manager only when one is
    // linked; before linking, nothing is reported.
    brackets_ = ParsePriceBrackets(text, [this](QByteArrayView piece) {
        if (manager_)
            manager_->ReportOutOfRange("a price bracket", piece.toByteArray());
    });
}

void TOmhoogDraaiEngine::SetOnOmhoogdraaiWinnaar(TOnOmhoogdraaiWinnaar handler)
{
    onOmhoogdraaiWinnaar_ = std::move(handler);
    // A non-empty handler sets the hold; an empty one leaves an earlier hold in place.
    if (onOmhoogdraaiWinnaar_)
        priceChangeHeld_ = true;
}

messaging::TQMXMessageManager& TOmhoogDraaiEngine::Manager() const
{
    if (!manager_)
        throw std::logic_error("Message Manager not assigned!");
    return *manager_;
}

void TOmhoogDraaiEngine::AddGatewayRoute(int connectionId, QByteArrayView applicationType,
                                         QByteArrayView destinationApplicationType)
{
    messaging::TQMXMessageManager& manager = Manager();
    const messaging::TQMXConnectionInfo* connection =
        manager.Connections().ConnectionById(connectionId);
    messaging::TQMXapptypeInfo* type = manager.ApplicationTypes().ByName(applicationType);
    // An unknown connection id or application type leaves the routes unchanged.
    if (!connection || !type)
        return;
    messaging::TQMXMessageRoutingInfo* routing = type->RoutingOf(OmhoogDraaiGroupName);
    // The group's routing entry is created once per application type, only when it is missing.
    if (!routing) {
        routing = &type->MessageRouting.emplace_back();
        routing->MessageGroup = QByteArray(OmhoogDraaiGroupName);
    }
    const messaging::TQMXSEndRouteInfo route{destinationApplicationType.toByteArray(),
                                             connection->Name()};
    // A route with the same destination type and connection name is added only once, so repeated
    // calls add nothing.
    const bool known = std::any_of(routing->SendRoutes.begin(), routing->SendRoutes.end(),
                                   [&](const auto& existing) {
                                       return existing.ApplicationType == route.ApplicationType &&
                                              existing.ConnectionName == route.ConnectionName;
                                   });
    if (!known)
        routing->SendRoutes.push_back(route);
}

void TOmhoogDraaiEngine::SendGroupMessage(QByteArrayView triggerName,
                                          const std::function<void(Parts&)>& fill)
{
    messaging::TQMXMessageManager& manager = Manager();
    messaging::TQMXMessageGroupInfo* group =
        manager.MessageGroupByName(QByteArrayView(OmhoogDraaiGroupName));
    // Without the registered group or an outlet, the message is dropped without error; a missing
    // manager still throws from Manager().
    if (!group || !outlet_)
        return;
    // SenderID is put in before fill runs, so the caller's parts follow it.
    const QByteArray own = manager.MasterNetworkId;
    outlet_->Send(*group, triggerName, GatewayClusterID,
                  [&](messaging::TQMXMessagesCollectionItem& message) {
                      PutText(message.messageparts, "SenderID", own);
                      fill(message.messageparts);
                  });
}

void TOmhoogDraaiEngine::SendConfirmation(int buttonPress, int releaseTime, bool initieleKoop,
                                          int totalBuyers)
{
    SendGroupMessage(trigger::Bevestiging, [&](Parts& parts) {
        PutText(parts, "Auction", Params.Auction);
        PutText(parts, "BuyerID", hallBuyerId_);
        PutNumber(parts, "ButtonPress", buttonPress);
        PutNumber(parts, "Prijs", Params.Price);
        PutNumber(parts, "ReleaseTime", releaseTime);
        PutText(parts, "MsgIdentification", Params.MsgIdentification);
        PutFlag(parts, "InitieleKoop", initieleKoop);
        PutNumber(parts, "TotalBuyers", totalBuyers);
    });
}

void TOmhoogDraaiEngine::RequestCurrentLot()
{
    SendGroupMessage(trigger::Lot, [&](Parts& parts) {
        PutText(parts, "Auction", Params.Auction);
        // The lot request carries lot number -1 and empty lot data.
        PutText(parts, "LotNumber", QByteArrayView("-1"));
        PutText(parts, "LotData", QByteArrayView());
    });
}

int TOmhoogDraaiEngine::MillisecondsSinceLastStep() const
{
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(environment_.Ticks() - lastStepTick_);
    // Clamped to 0 through the int maximum: a clock reading earlier than the last step gives 0,
    // and a gap of more than about 24.8 days gives the maximum instead of overflowing.
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
        elapsed.count(), 0, std::numeric_limits<int>::max()));
}

void TOmhoogDraaiEngine::ReceiveGroupMessage(const Parts& parts, const QByteArray& triggerName)
{
    using Handler = void (TOmhoogDraaiEngine::*)(const Parts&);
    struct Route {
        const char* trigger;
        Handler handler;
    };
    // Confirmations and buyer counts are addressed to the gateway; an off-site buyer that gets
    // one leaves it alone.
    static constexpr Route kRoutes[] = {
        {trigger::Status, &TOmhoogDraaiEngine::HandleStatus},
        {trigger::Winnaar, &TOmhoogDraaiEngine::HandleWinnaar},
        {trigger::Lot, &TOmhoogDraaiEngine::HandleLot},
        {trigger::Transactie, &TOmhoogDraaiEngine::HandleTransactie},
        {trigger::ClockStatus, &TOmhoogDraaiEngine::HandleClockStatus},
        {trigger::NextLots, &TOmhoogDraaiEngine::HandleNextLots},
        {trigger::BlockStatus, &TOmhoogDraaiEngine::HandleBlockStatus},
        {trigger::RealTimeLogging, &TOmhoogDraaiEngine::HandleRealTimeLogging},
        {trigger::RealTimeStatus, &TOmhoogDraaiEngine::HandleRealTimeStatus},
        {trigger::Fourchettes, &TOmhoogDraaiEngine::HandleFourchettes},
        {trigger::DrukkendeKopers, &TOmhoogDraaiEngine::HandleDrukkendeKopers},
        {trigger::GeneralMessage, &TOmhoogDraaiEngine::HandleGeneralMessage},
    };
    // The first matching trigger handles the message and ends the search; a trigger not in the
    // table is ignored.
    for (const Route& route : kRoutes) {
        if (triggerName == route.trigger) {
            (this->*route.handler)(parts);
            return;
        }
    }
}

} // namespace farbidder::engine
