// The admin commands of the hall: what each one does to the hall's parts.
#include "hall/admincommands.h"
#include "hall/hall.h"

namespace farbidder::hall {

using namespace Qt::StringLiterals;

namespace {

QString OnOff(bool on, const char* whenOn, const char* whenOff)
{
    return QString::fromLatin1(on ? whenOn : whenOff);
}

QString Named(const QByteArray& buyer)
{
    return buyer == "ALL" ? u"every buyer"_s : QString::fromLatin1(buyer);
}

} // namespace

QString THall::Execute(const QString& line)
{
    QString error;
    const std::optional<TAdminCommand> command = ParseAdminCommand(line, error);
    const QString result = command ? Run(*command) : error;
    // A listing is for the one who asked; the log keeps that it was asked for.
    const bool listing = command && (command->Name == "help" || command->Name == "status" ||
                                     command->Name == "fault list");
    QString logged = line.trimmed();
    if (!listing)
        logged += u" -> "_s + result.trimmed().replace(u'\n', u"; "_s);
    log_.Write("admin", logged);
    return result;
}

// The command names are checked in order, and any name not matched here falls through to a send to
// each targeted buyer. Each branch reads as many of the command's numbers as it expects, so the
// parser has to provide them.
QString THall::Run(const TAdminCommand& command)
{
    const QByteArray& name = command.Name;
    const QList<int>& n = command.Numbers;
    const QByteArray& buyer = command.Buyer;
    protocol::TVILOSqErLo& c = central_->Component();
    if (name == "help")
        return AdminHelp();
    if (name == "status")
        return Status();
    if (name == "quit") {
        // "stopping" is returned even when no OnQuit handler is set.
        if (OnQuit)
            OnQuit();
        return u"stopping"_s;
    }
    if (name == "close") {
        TAuctionClock* clock = Clock(n[0]);
        if (!clock)
            return u"no clock %1"_s.arg(n[0]);
        clock->Close();
        return u"clock %1 closed"_s.arg(n[0]);
    }
    if (name == "reopen")
        return Reopen(n[0]);
    if (name == "clockinfo")
        return RepeatClockInformation(command);
    if (name == "settings")
        return ChangeSettings(command);
    // Block and clock messages go out through the clock's gateway, not through the central system.
    if (name == "block" || name == "clockmessage") {
        THallGateway* gateway = Gateway(n[0]);
        if (!gateway)
            return u"no clock %1"_s.arg(n[0]);
        if (name == "block")
            gateway->SetBlock(buyer, n[1]);
        else
            gateway->SendGeneralMessage(buyer, command.Text, 0, n[1]);
        return u"sent by gateway %1"_s.arg(n[0]);
    }
    if (name == "drop")
        return Drop(buyer);
    if (name == "desk press")
        return desk_.Press(n[0]);
    if (name == "desk release")
        return desk_.Release(n[0]);
    if (name == "desk clear")
        return desk_.ReleaseAll();
    if (name == "versions") {
        central_->SetVersions(buyer, n[0], n[1]);
        return u"log-ins of %1 get current version %2, work version %3"_s.arg(Named(buyer))
            .arg(n[0])
            .arg(n[1]);
    }
    // Every name that starts with "fault " goes to SetFault, which treats any such name it does
    // not recognise as a request to clear.
    if (name.startsWith("fault "))
        return SetFault(command);

    // The lambdas below capture by reference. They are only called inside SendToBuyers, before Run
    // returns.
    const QByteArray centralAddress = config_.Central.Address.toLatin1();
    std::function<void(const QByteArray&)> send;
    if (name == "gotozero")
        send = [&](const QByteArray& b) { c.SendGotoClockZero(b, n[0]); };
    else if (name == "logoff")
        send = [&](const QByteArray& b) { c.SendLogOffFarbidder(b, b); };
    else if (name == "outofsync")
        send = [&](const QByteArray& b) { c.SendOutOfSync(b); };
    else if (name == "relogin")
        send = [&](const QByteArray& b) {
            // The central's own address is given as both addresses the client should log in again
            // at.
            c.SendZephLoginRequest(b, centralAddress, centralAddress);
        };
    else if (name == "pause")
        send = [&](const QByteArray& b) { c.SendPauseMessage(b, n[0], command.Text); };
    else if (name == "message")
        send = [&](const QByteArray& b) { c.SendGeneralMessage(b, command.Text, n[0], n[1]); };
    else if (name == "credit")
        send = [&](const QByteArray& b) {
            const THallBuyer* known = central_->LoggedInBuyer(b);
            // The credit limit carries the buy code of the logged-in buyer, or an empty code if
            // none is found. The second number is a flag, where any value other than 0 counts as
            // true.
            c.SendCreditLimit(b, n[0], known ? known->BuyCode : QByteArray(), n[1] != 0, n[2]);
        };
    else if (name == "allow")
        send = [&](const QByteArray& b) { central_->SendBuyerData(b, n[0], n[1] != 0); };
    else if (name == "pricechange")
        send = [&](const QByteArray& b) { c.SendPriceChange(b, n[0], n[1], n[2]); };
    return SendToBuyers(buyer, send);
}

QString THall::SendToBuyers(const QByteArray& target,
                            const std::function<void(const QByteArray&)>& send)
{
    const QByteArrayList buyers = central_->Targets(target);
    for (const QByteArray& buyer : buyers)
        send(buyer);
    // When nobody was reached, the reply names the target so the admin can see the id did not
    // match a logged-in buyer.
    return buyers.isEmpty() ? u"no logged-in buyer %1"_s.arg(QString::fromLatin1(target))
                            : u"sent to %1 buyer(s)"_s.arg(buyers.size());
}

TGatewayConfig* THall::GatewayConfig(int clock)
{
    // This returns the first gateway configured for that clock number, or null when none matches.
    for (TGatewayConfig& gateway : config_.Gateways) {
        if (gateway.Clock.Clock == clock)
            return &gateway;
    }
    return nullptr;
}

// The buyers hear of the clock before its first lot is offered.
QString THall::Reopen(int number)
{
    TAuctionClock* clock = Clock(number);
    if (!clock)
        return u"no clock %1"_s.arg(number);
    // Only a closed clock can be reopened; an open one is left as it is.
    if (!clock->IsClosed())
        return u"clock %1 is open"_s.arg(number);
    central_->AnnounceClock(*GatewayConfig(number));
    clock->Reopen();
    return u"clock %1 open again"_s.arg(number);
}

QString THall::RepeatClockInformation(const TAdminCommand& command)
{
    const int number = command.Numbers[0];
    TGatewayConfig* config = GatewayConfig(number);
    THallGateway* gateway = Gateway(number);
    if (!config || !gateway)
        return u"no clock %1"_s.arg(number);
    const QString address = QString::fromLatin1(command.Word);
    // An empty word or the gateway's current address keeps the gateway as it is; any other address
    // moves it.
    if (!address.isEmpty() && address != config->Address) {
        if (gateway->Mode() == THallGateway::TMode::Refusing)
            return u"gateway %1 refuses connections: lift that first"_s.arg(number);
        const QString previous = config->Address;
        config->Address = address;
        gateway->Close();
        QString error;
        // If the new address cannot open, the previous address is restored and the gateway is
        // reopened there. The first error is returned, and any failure of the second Open goes
        // unreported.
        if (!gateway->Open(error)) {
            config->Address = previous;
            QString again;
            gateway->Open(again);
            return error;
        }
    }
    // The clock goes to the command's buyer, which may be "ALL" and then includes the multicast
    // group.
    const int told = central_->AnnounceClock(*config, command.Buyer);
    return u"clock %1 at %2 told to %3 buyer(s)"_s.arg(number)
        .arg(QString::fromLatin1(config->ClockAddress()))
        .arg(told);
}

QString THall::ChangeSettings(const TAdminCommand& command)
{
    const int number = command.Numbers[0];
    TGatewayConfig* config = GatewayConfig(number);
    if (!config)
        return u"no clock %1"_s.arg(number);
    // The pointers write straight into the hall's configuration, so the new values persist and
    // later log-ins see them.
    const QHash<QByteArray, int*> fields{
        {"up", &config->Clock.UpSpeedMs},        {"down", &config->Clock.DownSpeedMs},
        {"setback", &config->SetBackSteps},      {"good", &config->GoodConnection},
        {"average", &config->AverageConnection}, {"poor", &config->PoorConnection},
        {"maxinput", &config->MaxInputTime}};
    // Each given setting overwrites its field, and the fields not named keep their values.
    for (const auto& [field, value] : command.Settings)
        *fields.value(field) = value;
    // The clock takes both speeds again, even if only the connection thresholds changed.
    Clock(number)->SetSpeeds(config->Clock.DownSpeedMs, config->Clock.UpSpeedMs);
    central_->AnnounceSettings(*config);
    return u"clock %1: up %2 ms, down %3 ms, set-back %4, good %5, average %6, poor %7 ms, "
           u"max input %8"_s.arg(number)
               .arg(config->Clock.UpSpeedMs)
               .arg(config->Clock.DownSpeedMs)
               .arg(config->SetBackSteps)
               .arg(config->GoodConnection)
               .arg(config->AverageConnection)
               .arg(config->PoorConnection)
               .arg(config->MaxInputTime);
}

QString THall::SetFault(const TAdminCommand& command)
{
    const QByteArray& name = command.Name;
    const QByteArray& buyer = command.Buyer;
    const QList<int>& n = command.Numbers;
    const QString who = Named(buyer);
    if (name == "fault checkalive") {
        faults_.CheckAliveUnanswered.Set(buyer, n[0] != 0);
        // Any number other than 0 sets the fault, and 0 lifts it for that buyer or for "ALL".
        return u"check-alives of %1 %2"_s.arg(who, OnOff(n[0], "unanswered", "answered"));
    }
    if (name == "fault join") {
        faults_.JoinUnanswered.Set(buyer, n[0] != 0);
        return u"joins of %1 %2"_s.arg(who, OnOff(n[0], "unanswered", "answered"));
    }
    if (name == "fault login") {
        // In Login, NeverAnswered drops the log-in, a positive value delays the answer by that
        // many milliseconds, and zero or less answers at once.
        faults_.LoginDelay.Set(buyer, n[0]);
        return n[0] == THallFaults::NeverAnswered
                   ? u"log-ins of %1 never answered"_s.arg(who)
                   : u"log-ins of %1 answered %2 ms late"_s.arg(who).arg(n[0]);
    }
    if (name == "fault delay") {
        // The first number is the lines' delay and the second its jitter, both in milliseconds.
        faults_.LineDelay.Set(buyer, {n[0], n[1]});
        return u"lines of %1 %2 ms late, jitter %3 ms"_s.arg(who).arg(n[0]).arg(n[1]);
    }
    if (name == "fault gateway")
        return SetGatewayFault(n[0], command.Word);
    if (name == "fault list")
        return DescribeFaults();
    // Any other fault name lifts every fault, including the gateways' modes.
    return ClearFaults();
}

QString THall::SetGatewayFault(int number, const QByteArray& fault)
{
    THallGateway* gateway = Gateway(number);
    if (!gateway)
        return u"no clock %1"_s.arg(number);
    if (fault == "drop") {
        // Cutting the lines happens once and leaves the gateway's mode unchanged.
        gateway->DropLines();
        return u"gateway %1 cut its lines"_s.arg(number);
    }
    // Any word other than "refuse" or "silent" puts the gateway back to working.
    const THallGateway::TMode mode = fault == "refuse"   ? THallGateway::TMode::Refusing
                                     : fault == "silent" ? THallGateway::TMode::Silent
                                                         : THallGateway::TMode::Working;
    QString error;
    if (!gateway->SetMode(mode, error))
        return error;
    return u"gateway %1 %2"_s.arg(number).arg(THallGateway::Describe(mode));
}

QString THall::DescribeFaults()
{
    QStringList lines = faults_.Describe();
    // Gateway modes are not kept in faults_, so each gateway that is not working is listed
    // separately.
    for (ClockPlace& place : clocks_) {
        const THallGateway::TMode mode = place.Gateway->Mode();
        if (mode != THallGateway::TMode::Working)
            lines.append(u"gateway %1 %2"_s.arg(place.Clock->Settings().Clock)
                             .arg(THallGateway::Describe(mode)));
    }
    return lines.isEmpty() ? u"no faults"_s : lines.join(u'\n');
}

QString THall::ClearFaults()
{
    // Each gateway's failure to go back to working is collected on a line of its own, while the
    // others still go back.
    faults_.Clear();
    QString errors;
    for (ClockPlace& place : clocks_) {
        QString error;
        if (!place.Gateway->SetMode(THallGateway::TMode::Working, error))
            errors += error + u'\n';
    }
    return errors.isEmpty() ? u"every fault lifted"_s : errors.trimmed();
}

QString THall::Drop(const QByteArray& target)
{
    const bool all = target == "ALL";
    // For "ALL", every line joined to the central system and to each gateway is cut. For one id,
    // that id is dropped at the central system and at every gateway, so a buyer loses all his
    // lines. The reply is the same whether or not anything was cut.
    QByteArrayList lines = all ? central_->Server().Joined() : QByteArrayList{target};
    for (ClockPlace& place : clocks_)
        lines += all ? place.Gateway->Server().Joined() : QByteArrayList{};
    for (const QByteArray& buyer : lines) {
        central_->Drop(buyer);
        for (ClockPlace& place : clocks_)
            place.Gateway->Server().Drop(buyer);
    }
    return u"lines cut"_s;
}

QString THall::Status()
{
    QString text;
    for (ClockPlace& place : clocks_) {
        const TAuctionClock& clock = *place.Clock;
        int done = 0;
        // A lot counts as done when it is sold or withdrawn; the bool adds 1 or 0.
        for (const THallLot& lot : clock.Lots())
            done += lot.Outcome == TLotOutcome::Sold || lot.Outcome == TLotOutcome::Withdrawn;
        const THallLot* lot = clock.CurrentLot();
        // A closed clock shows "closed" in place of its lot, and a clock without a current lot
        // prints an empty lot number.
        text += u"clock %1: %2, %3 of %4 lots done, price %5, buyers on the line: %6\n"_s
                    .arg(clock.Settings().Clock)
                    .arg(clock.IsClosed()
                             ? u"closed"_s
                             : u"lot "_s + QString::fromLatin1(lot ? lot->LotNumber : QByteArray()))
                    .arg(done)
                    .arg(clock.Lots().size())
                    .arg(clock.State().Price)
                    .arg(QString::fromLatin1(place.Gateway->Server().Joined().join(' ')));
    }
    // Each logged-in buyer is listed with the clock he last moved to, which is 0 before any move.
    for (const QByteArray& buyer : central_->LoggedIn())
        text += u"logged in: %1 on clock %2\n"_s.arg(QString::fromLatin1(buyer))
                    .arg(central_->ClockOf(buyer));
    return text;
}

} // namespace farbidder::hall
