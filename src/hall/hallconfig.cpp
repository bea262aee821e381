/*
 * Builds the hall's configuration: DefaultHallConfig supplies the defaults, ReadHallConfig reads a
 * JSON text over them, and CheckHallConfig then checks what single fields cannot. ReadHallConfig
 * hands each top-level section to a small reader that copies keys into the matching struct. Each
 * reader works through a TJsonFields bound to the section's place name, such as "hall.json:
 * clocks[1]", and to one shared error string. Non-empty clocks and buyers arrays replace the
 * default lists instead of merging into them.
 */
#include "hall/hallconfig.h"

#include "hall/admincommands.h"
#include "hall/jsonfields.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QSet>

namespace farbidder::hall {

using namespace Qt::StringLiterals;

namespace {

// Upper bound shared by the millisecond settings: 600000 ms, ten minutes.
constexpr int kMaxMs = 600000;
constexpr int kMaxPort = 65535;
constexpr int kMaxVersion = 99999999;

TGatewayConfig DefaultGateway(int clock)
{
    TGatewayConfig gateway;
    gateway.Clock.Clock = clock;
    gateway.Clock.AuctionCode = "TAV";
    gateway.Clock.Brackets = "1000/5*3000/10*";
    gateway.NetworkId = "2201GE0" + QByteArray::number(clock);
    gateway.Address = u"127.0.0.%1"_s.arg(clock + 1);
    gateway.AuctionName = clock == 1 ? "Criee de Kesta - cadran 1" : "Criee de Kesta - cadran 2";
    gateway.AuctionShortName = "CDK" + QByteArray::number(clock);
    return gateway;
}

THallBuyer Buyer(const char* networkId, const char* password, const char* code, const char* name)
{
    THallBuyer buyer;
    buyer.NetworkId = networkId;
    buyer.Password = password;
    buyer.BuyCode = code;
    buyer.NameShort = name;
    return buyer;
}

// Whole refuses values outside its inclusive range. Finish closes the section, and any key not
// read above then counts as unknown.
void ReadCentral(TJsonFields fields, TCentralConfig& central)
{
    fields.Bytes("networkId", central.NetworkId);
    fields.Text("address", central.Address);
    fields.Whole("port", central.Port, 1, kMaxPort);
    fields.Whole("currentVersion", central.CurrentVersion, 0, kMaxVersion);
    fields.Whole("workVersion", central.WorkVersion, 0, kMaxVersion);
    fields.Bytes("urlNewVersion", central.UrlNewVersion);
    fields.Bytes("multicastGroup", central.MulticastGroup);
    fields.Whole("multicastPort", central.MulticastPort, 1, kMaxPort);
    fields.Text("multicastInterface", central.MulticastInterface);
    fields.Finish();
}

// The caller strips the 'clock' key before this runs. The clock number is fixed by DefaultGateway,
// and Finish would refuse the key as unknown here. Timing and bidding keys go into the nested
// TClockSettings; addresses and connection thresholds go into the gateway itself.
void ReadGateway(TJsonFields fields, TGatewayConfig& gateway)
{
    TClockSettings& clock = gateway.Clock;
    fields.Bytes("networkId", gateway.NetworkId);
    fields.Text("address", gateway.Address);
    fields.Whole("port", gateway.Port, 1, kMaxPort);
    fields.Bytes("auctionName", gateway.AuctionName);
    fields.Bytes("auctionShortName", gateway.AuctionShortName);
    fields.Bytes("saleCode", gateway.SaleCode);
    fields.Bytes("publicAddress", gateway.PublicAddress);
    fields.Bytes("privateAddress", gateway.PrivateAddress);
    fields.Bytes("auctionCode", clock.AuctionCode);
    fields.Whole("currency", clock.Currency, 0, 999);
    fields.Whole("buyerDisplayType", clock.BuyerDisplayType, 0, 9);
    fields.Whole("downSpeedMs", clock.DownSpeedMs, 10, 10000);
    fields.Whole("upSpeedMs", clock.UpSpeedMs, 10, 10000);
    fields.Whole("stepSize", clock.StepSize, 1, 100000);
    fields.Bytes("brackets", clock.Brackets);
    fields.Whole("pressWindowMs", clock.PressWindowMs, 1, kMaxMs);
    fields.Whole("dotIntervalMs", clock.DotIntervalMs, 1, kMaxMs);
    fields.Whole("startDelayMs", clock.StartDelayMs, 1, kMaxMs);
    fields.Whole("lotPauseMs", clock.LotPauseMs, 1, kMaxMs);
    fields.Whole("maxUpSteps", clock.MaxUpSteps, 1, 100000);
    fields.Whole("maxPressAgeMs", clock.MaxPressAgeMs, 0, kMaxMs);
    fields.Flag("loop", clock.Loop);
    fields.Whole("setBackSteps", gateway.SetBackSteps, 0, 1000);
    fields.Whole("goodConnection", gateway.GoodConnection, 0, kMaxMs);
    fields.Whole("averageConnection", gateway.AverageConnection, 0, kMaxMs);
    fields.Whole("poorConnection", gateway.PoorConnection, 0, kMaxMs);
    fields.Whole("maxInputTime", gateway.MaxInputTime, 0, kMaxMs);
    fields.Finish();
}

// A fresh THallBuyer has no networkId or buyCode, so both are required. The versions accept -1,
// which defers to the central system's versions.
void ReadBuyer(TJsonFields fields, THallBuyer& buyer, QString& error)
{
    fields.Bytes("networkId", buyer.NetworkId);
    fields.Bytes("password", buyer.Password);
    fields.Bytes("buyCode", buyer.BuyCode);
    fields.Bytes("nameShort", buyer.NameShort);
    fields.Flag("loginEnabled", buyer.LoginEnabled);
    fields.Flag("allowed", buyer.Allowed);
    fields.Flag("blocked", buyer.Blocked);
    fields.Flag("authorized", buyer.Authorized);
    fields.Flag("limitActive", buyer.LimitActive);
    fields.Flag("limitOnSpecies", buyer.LimitOnSpecies);
    fields.Number("freeCredit", buyer.FreeCredit, -1e12, 1e12);
    fields.Whole("currentVersion", buyer.CurrentVersion, -1, kMaxVersion);
    fields.Whole("workVersion", buyer.WorkVersion, -1, kMaxVersion);
    // Runs only when Finish reports success, so the required-key message is added only to an entry
    // that read cleanly.
    if (fields.Finish() && (buyer.NetworkId.isEmpty() || buyer.BuyCode.isEmpty()))
        error = fields.Place() + u": 'networkId' and 'buyCode' are required"_s;
}

void ReadDataServer(TJsonFields fields, TDataServerConfig& data)
{
    fields.Text("address", data.Address);
    fields.Whole("port", data.Port, 1, kMaxPort);
    fields.Text("database", data.Database);
    fields.Bytes("publicAddress", data.PublicAddress);
    fields.Bytes("privateAddress", data.PrivateAddress);
    fields.Finish();
}

void ReadLists(TJsonFields fields, TListsConfig& lists)
{
    fields.Text("address", lists.Address);
    fields.Whole("port", lists.Port, 1, kMaxPort);
    fields.Text("path", lists.Path);
    fields.Finish();
}

// Unlike the other sections, this one accepts port 0, which means no admin interface;
// CheckHallConfig skips its loopback check then.
void ReadAdmin(TJsonFields fields, TAdminConfig& admin)
{
    fields.Text("address", admin.Address);
    fields.Whole("port", admin.Port, 0, kMaxPort);
    fields.Finish();
}

// Each a text that is an admin command, so a mistake shows before the hall starts.
void ReadCommands(const QJsonArray& list, const QString& origin, QStringList& commands,
                  QString& error)
{
    // Stops at the first bad command, or at once if an earlier section already set error. Valid
    // commands are appended in file order as their own text.
    for (qsizetype i = 0; i < list.size() && error.isEmpty(); ++i) {
        const QString place = u"%1: commands[%2]"_s.arg(origin).arg(i);
        QString problem;
        if (!list[i].isString())
            error = place + u": must be a text"_s;
        else if (!ParseAdminCommand(list[i].toString(), problem))
            error = place + u": "_s + problem;
        else
            commands.append(list[i].toString());
    }
}

// The seed is read through an int, and its range of 0 to 2147483647 keeps the cast to unsigned
// lossless.
void ReadFloor(TJsonFields fields, TFloorSettings& floor)
{
    int seed = 0;
    fields.Whole("count", floor.Count, 0, 100);
    fields.Number("eagerness", floor.Eagerness, 0.0, 1.0);
    fields.Whole("seed", seed, 0, 2147483647);
    floor.Seed = static_cast<unsigned>(seed);
    fields.Finish();
}

} // namespace

QString THallConfig::ListBaseUrl() const
{
    const QByteArray auction =
        Gateways.isEmpty() ? QByteArrayLiteral("TAV") : Gateways.front().Clock.AuctionCode;
    return u"http://%1:%2%3?Auction=%4"_s.arg(Lists.Address)
        .arg(Lists.Port)
        .arg(Lists.Path, QString::fromLatin1(auction));
}

TDataSeed THallConfig::Seed() const
{
    TDataSeed seed;
    seed.ListBaseUrl = ListBaseUrl();
    for (const THallBuyer& buyer : Buyers)
        seed.Buyers.append({QString::fromLatin1(buyer.BuyCode),
                            QString::fromLatin1(buyer.NameShort), buyer.LimitOnSpecies,
                            buyer.Authorized, buyer.LimitActive, buyer.FreeCredit});
    return seed;
}

// Ids are compared without regard to case. Since CheckHallConfig compares ids in upper case, at
// most one buyer can match. The pointer points into Buyers and is valid until that list changes;
// the result is null when no buyer has the id.
const THallBuyer* THallConfig::BuyerByNetworkId(QByteArrayView networkId) const
{
    for (const THallBuyer& buyer : Buyers) {
        if (buyer.NetworkId.compare(networkId, Qt::CaseInsensitive) == 0)
            return &buyer;
    }
    return nullptr;
}

// Buyer 1001 keeps every default. Buyer 1002 has an active limit with 2500 free credit. Buyer 1003
// is neither authorized nor allowed. Buyer 1004 has an active limit on species and no credit.
THallConfig DefaultHallConfig()
{
    THallConfig config;
    config.Gateways = {DefaultGateway(1), DefaultGateway(2)};
    config.Buyers = {Buyer("ACH1001", "MAREE", "1001", "PECHEUR"),
                     Buyer("ACH1002", "CRIEE", "1002", "MAREYEUR"),
                     Buyer("ACH1003", "BLOQUE", "1003", "BLOQUE"),
                     Buyer("ACH1004", "CREDIT", "1004", "SANSCREDIT")};
    config.Buyers[1].LimitActive = true;
    config.Buyers[1].FreeCredit = 2500.0;
    config.Buyers[2].Authorized = false;
    config.Buyers[2].Allowed = false;
    config.Buyers[3].LimitOnSpecies = true;
    config.Buyers[3].LimitActive = true;
    return config;
}

// Reads over whatever config already holds. Every section reader runs and shares error, so the
// loops below test error themselves. The result is true only when nothing was reported and
// CheckHallConfig passed.
bool ReadHallConfig(QByteArrayView json, const QString& origin, THallConfig& config, QString& error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &parseError);
    // Also refuses valid JSON whose top level is not an object.
    if (document.isNull() || !document.isObject()) {
        error = u"%1: not a JSON object (%2 at offset %3)"_s.arg(origin, parseError.errorString())
                    .arg(parseError.offset);
        return false;
    }
    TJsonFields top(document.object(), origin, error);
    ReadCentral(TJsonFields(top.Object("central"), origin + u": central"_s, error), config.Central);
    ReadDataServer(TJsonFields(top.Object("dataServer"), origin + u": dataServer"_s, error),
                   config.DataServer);
    ReadLists(TJsonFields(top.Object("lists"), origin + u": lists"_s, error), config.Lists);
    ReadFloor(TJsonFields(top.Object("floorBuyers"), origin + u": floorBuyers"_s, error),
              config.Floor);
    ReadAdmin(TJsonFields(top.Object("admin"), origin + u": admin"_s, error), config.Admin);
    ReadDisplayConfig(TJsonFields(top.Object("display"), origin + u": display"_s, error),
                      config.Display);
    ReadDeskConfig(TJsonFields(top.Object("desk"), origin + u": desk"_s, error), config.Desk);
    top.Text("catalogue", config.Catalogue);
    top.Text("eventLog", config.EventLog);
    ReadCommands(top.List("commands"), origin, config.Commands, error);

    // A non-empty clocks array replaces the default clocks entirely; an absent or empty one keeps
    // them.
    const QJsonArray clocks = top.List("clocks");
    if (!clocks.isEmpty())
        config.Gateways.clear();
    for (qsizetype i = 0; i < clocks.size(); ++i) {
        const QString place = u"%1: clocks[%2]"_s.arg(origin).arg(i);
        const QJsonObject object = clocks[i].toObject();
        int number = 0;
        TJsonFields fields(object, place, error);
        // number stays 0 when the key is absent, which sets a missing 'clock' apart from an
        // out-of-range one that Whole reports itself.
        fields.Whole("clock", number, 1, 2);
        if (!error.isEmpty() || number == 0) {
            if (error.isEmpty())
                error = place + u": 'clock' (1 or 2) is required"_s;
            return false;
        }
        config.Gateways.append(DefaultGateway(number));
        // A copy without 'clock', so that ReadGateway's Finish does not report it as unknown.
        QJsonObject rest = object;
        rest.remove(u"clock"_s);
        ReadGateway(TJsonFields(rest, place, error), config.Gateways.back());
    }

    const QJsonArray buyers = top.List("buyers");
    // Finish runs here, after every top-level key has been read. The default buyers are dropped
    // only when it passes and the file lists buyers. Each entry then starts from an empty
    // THallBuyer, not from a default buyer.
    if (top.Finish() && !buyers.isEmpty())
        config.Buyers.clear();
    for (qsizetype i = 0; i < buyers.size() && error.isEmpty(); ++i) {
        config.Buyers.append(THallBuyer{});
        ReadBuyer(TJsonFields(buyers[i].toObject(), u"%1: buyers[%2]"_s.arg(origin).arg(i), error),
                  config.Buyers.back(), error);
    }
    if (error.isEmpty())
        error = CheckHallConfig(config);
    // CheckHallConfig's messages carry no origin: with origin "hall.json", "no clocks" becomes
    // "hall.json: no clocks". The readers' messages already start with origin and stay as they
    // are.
    if (!error.isEmpty() && !error.startsWith(origin))
        error = origin + u": "_s + error;
    return error.isEmpty();
}

bool LoadHallConfig(const QString& path, THallConfig& config, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = u"%1: %2"_s.arg(path, file.errorString());
        return false;
    }
    constexpr qint64 kMaxBytes = 1024 * 1024;
    // A file over 1048576 bytes is refused before any of it is read.
    if (file.size() > kMaxBytes) {
        error = u"%1: larger than 1 MiB"_s.arg(path);
        return false;
    }
    return ReadHallConfig(file.readAll(), path, config, error);
}

QString CheckHallConfig(const THallConfig& config)
{
    if (config.Gateways.isEmpty())
        return u"no clocks"_s;
    // Whoever reaches the admin interface runs the hall: only from this machine.
    if (config.Admin.Port != 0 && !QHostAddress(config.Admin.Address).isLoopback())
        return u"the admin interface must listen on a loopback address, not %1"_s.arg(
            config.Admin.Address);
    // An empty group means no multicast and passes; any other group must parse as a multicast
    // address.
    if (!config.Central.MulticastGroup.isEmpty() &&
        !QHostAddress(QString::fromLatin1(config.Central.MulticastGroup)).isMulticast())
        return u"%1 is not a multicast group"_s.arg(
            QString::fromLatin1(config.Central.MulticastGroup));
    if (const QString display = CheckDisplayConfig(config.Display); !display.isEmpty())
        return display;
    if (const QString desk = CheckDeskConfig(config.Desk); !desk.isEmpty())
        return desk;
    QSet<int> clocks;
    QSet<QString> endpoints{u"%1:%2"_s.arg(config.Central.Address).arg(config.Central.Port)};
    for (const TGatewayConfig& gateway : config.Gateways) {
        if (clocks.contains(gateway.Clock.Clock))
            return u"clock %1 appears twice"_s.arg(gateway.Clock.Clock);
        clocks.insert(gateway.Clock.Clock);
        const QString endpoint = u"%1:%2"_s.arg(gateway.Address).arg(gateway.Port);
        if (endpoints.contains(endpoint))
            return u"clock %1 listens on %2, which is taken"_s.arg(gateway.Clock.Clock)
                .arg(endpoint);
        endpoints.insert(endpoint);
        if (gateway.NetworkId.isEmpty())
            return u"clock %1 has no network id"_s.arg(gateway.Clock.Clock);
    }
    QSet<QByteArray> ids;
    QSet<QByteArray> codes;
    for (const THallBuyer& buyer : config.Buyers) {
        // Ids are compared in upper case, so "ach1001" and "ACH1001" are the same buyer; codes are
        // compared exactly.
        const QByteArray id = buyer.NetworkId.toUpper();
        if (ids.contains(id) || codes.contains(buyer.BuyCode))
            return u"buyer %1 (%2) appears twice"_s.arg(QString::fromLatin1(buyer.NetworkId),
                                                        QString::fromLatin1(buyer.BuyCode));
        ids.insert(id);
        codes.insert(buyer.BuyCode);
        // A code of exactly four characters starting with '5' is refused: "5001" fails, while
        // "500" and "50012" pass.
        if (buyer.BuyCode.startsWith('5') && buyer.BuyCode.size() == 4)
            return u"buyer code %1 is one of the floor buyers' codes (5001 and up)"_s.arg(
                QString::fromLatin1(buyer.BuyCode));
    }
    // The data server's own checks run last, on the seed derived from this configuration.
    return CheckSeed(config.Seed());
}

} // namespace farbidder::hall
