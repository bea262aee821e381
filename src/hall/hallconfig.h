#pragma once

#include "hall/auctionclock.h"
#include "hall/dataserver/dataseed.h"
#include "hall/floorbuyers.h"
#include "hall/halldesk.h"
#include "hall/halldisplay.h"

#include <QString>

namespace farbidder::hall {

// A buyer of the hall: the central system's log-in table and the data server's buyer rights in
// one place, so the two can never disagree.
struct THallBuyer {
    QByteArray NetworkId; // what the buyer's client logs in with (upper case)
    QByteArray Password;  // the client's password field is upper case
    QByteArray BuyCode;   // 1 to 6 characters: clock buyer data, data server, list pages
    QByteArray NameShort;
    bool LoginEnabled = true; // false: log-in refused (result 6)
    bool Allowed = true;      // may buy at the clocks (clock buyer data)
    bool Blocked = false;     // on the gateways' block list
    bool Authorized = true;   // data-server rights
    bool LimitActive = false;
    bool LimitOnSpecies = false;
    double FreeCredit = 0.0;
    // What his log-in response offers (current) or forces (work); -1: the central system's.
    int CurrentVersion = -1;
    int WorkVersion = -1;
};

struct TCentralConfig {
    QByteArray NetworkId = QByteArrayLiteral("8919PM74");
    QString Address = QStringLiteral("127.0.0.1");
    int Port = 8527;
    int CurrentVersion = 0;
    int WorkVersion = 0;
    QByteArray UrlNewVersion;
    // The clock information and settings go to this group too; empty: no multicast.
    QByteArray MulticastGroup = QByteArrayLiteral("239.255.85.27");
    int MulticastPort = 8002;
    // The interface's address; the default keeps the group on the loopback interface.
    QString MulticastInterface = QStringLiteral("127.0.0.1");
};

struct TGatewayConfig {
    TClockSettings Clock;
    QByteArray NetworkId;
    QString Address;
    int Port = 8528;
    QByteArray AuctionName;
    QByteArray AuctionShortName;
    QByteArray SaleCode = QByteArrayLiteral("MATIN");
    // What the clock information gives as the gateway's address for buyers over the internet
    // and on the hall's LAN; the listening address when empty.
    QByteArray PublicAddress;
    QByteArray PrivateAddress;
    int SetBackSteps = 10;
    int GoodConnection = 150;
    int AverageConnection = 300;
    int PoorConnection = 600;
    int MaxInputTime = 0;

    QByteArray ClockAddress() const
    {
        return PublicAddress.isEmpty() ? Address.toLatin1() : PublicAddress;
    }
    QByteArray LanAddress() const
    {
        return PrivateAddress.isEmpty() ? Address.toLatin1() : PrivateAddress;
    }
};

struct TDataServerConfig {
    QString Address = QStringLiteral("127.0.0.1");
    int Port = 9000;
    QString Database = QStringLiteral(":memory:");
    // What the log-in response tells buyers; "address:port" of the server when empty.
    QByteArray PublicAddress;
    QByteArray PrivateAddress;
};

struct TListsConfig {
    QString Address = QStringLiteral("127.0.0.1");
    int Port = 8080;
    QString Path = QStringLiteral("/lists/list.asp");
};

// The scriptable admin interface: admin commands over TCP, one line each way.
struct TAdminConfig {
    QString Address = QStringLiteral("127.0.0.1");
    int Port = 0; // 0: none
};

struct THallConfig {
    TCentralConfig Central;
    QList<TGatewayConfig> Gateways;
    TDataServerConfig DataServer;
    TListsConfig Lists;
    QList<THallBuyer> Buyers;
    QString Catalogue; // empty: the built-in catalogue
    TFloorSettings Floor;
    QString EventLog; // a file that gets the event log besides the standard output
    TAdminConfig Admin;
    // The hall clocks' displays of what a slave clock relays, and the hall buyers' desk.
    THallDisplayConfig Display;
    THallDeskConfig Desk;
    // Admin commands run in order once the hall has started (faults set up front).
    QStringList Commands;

    // The base address of the list pages, as the data server hands it to buyers.
    QString ListBaseUrl() const;
    // The data server's buyers and list address, from this configuration.
    TDataSeed Seed() const;
    const THallBuyer* BuyerByNetworkId(QByteArrayView networkId) const;
};

// Two clocks on 127.0.0.2 and 127.0.0.3, four buyers, six floor buyers.
THallConfig DefaultHallConfig();

// Reads a configuration file (JSON) over the defaults; every key is optional, unknown keys are
// errors. Returns false with `error` naming the file, the place and the problem.
bool LoadHallConfig(const QString& path, THallConfig& config, QString& error);
bool ReadHallConfig(QByteArrayView json, const QString& origin, THallConfig& config,
                    QString& error);

// Checks what the types cannot: distinct clock numbers, buyers and addresses.
QString CheckHallConfig(const THallConfig& config);

} // namespace farbidder::hall
