#pragma once

#include "support/settingsstore.h"

#include <QString>
#include <functional>

namespace farbidder::support {

// The buyer client's settings: the stored values of its settings key, loaded once at start-up
// (each missing or unusable value replaced by its default, which is written back), and the
// values of the current run that come from the command line and the log-in form. The run-time
// values, the password above all, are never stored.
class TRegInst {
public:
    static const QString KeyPath;

    // The first IPv4 address the host's own name resolves to, as "a.b.c.d"; empty when the name
    // does not resolve.
    using LocalAddressLookup = std::function<QString()>;
    static LocalAddressLookup HostNameAddress();

    explicit TRegInst(const QString& storeRoot = SettingsStoreRoot(),
                      const LocalAddressLookup& localAddress = HostNameAddress());

    // Writes every stored value; throws ERegistryError when the key cannot be written.
    void Save() const;

    // Stored values (value names in brackets).
    bool LanBuyer = false;       // LAN_BUYER
    QString ZephNetworkId;       // ZEPH_NETWORKID
    int Language = 1;            // LANGUAGE: 1 French, 2 English, 3 and 4 further columns
    QString ZephPrivateAdres;    // ZEPH_PRIVATE_ADRES
    QString ZephPublicAdres;     // ZEPH_PUBLIC_ADRES
    QString UseDialupConnection; // USE_DIALUPCONNECTION, "1" to dial before connecting
    QString UseModemEntry;       // USE_MODEMENTRY, index of the chosen dial-up entry
    QString BuyerNetworkid;      // BuyerNetworkid

    // Values of this run.
    bool Slave = false;
    bool AutoLogin = false;
    int AutoConnectSteps = 15;
    QString LoginPassword;
    QString LoginBuyerId;
    QString LocalIp;
    QString AstaIp;
    QString AuctionCode;

    // The hall's own clock in slave mode: 1 for the auction code "ZQ", else 2.
    int HallClockNumber() const;

    // Why the stored settings could not all be used, for the start-up to show; empty normally.
    QString LoadProblem;

private:
    QString storeRoot_;
};

} // namespace farbidder::support
