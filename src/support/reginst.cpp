/*
 * Loads the installation settings from one settings key into public fields and writes them back
 * with Save. A value that is missing or cannot be read falls back to a default, and that default
 * is written back at once. The constructor and Save each open their own TInstellingen on the same
 * root, so no key stays open between calls.
 */
#include "support/reginst.h"

#include "support/settingsdefaults.h"

#include <QHostAddress>
#include <QHostInfo>
#include <optional>

namespace farbidder::support {

using namespace Qt::StringLiterals;

const QString TRegInst::KeyPath = u"HKEY_CURRENT_USER\\Software\\Korvane\\KESTA\\Farbidder\\"_s;

namespace {

// Text is trimmed before it is parsed, so " 7 " gives 7, while "7a" or an empty text give nothing.
std::optional<int> AsInteger(const QVariant& v)
{
    bool ok = false;
    const int n =
        v.typeId() == QMetaType::QString ? v.toString().trimmed().toInt(&ok) : v.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Any number counts, with nonzero as true, so "2" gives true. Otherwise only "true" or "false" in
// any case are accepted, so "yes" gives nothing and the caller uses its default.
std::optional<bool> AsBoolean(const QVariant& v)
{
    if (const std::optional<int> n = AsInteger(v))
        return *n != 0;
    const QString text = v.toString().trimmed();
    if (text.compare(u"true"_s, Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"false"_s, Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

// Reads one value; a missing or unusable one is replaced by the default, which is written back
// in its stored form.
template <typename T, typename Convert>
T Load(TInstellingen& key, const QString& name, Convert convert, const T& fallback,
       const QVariant& storedDefault)
{
    const QVariant stored = key.Read(name);
    if (stored.isValid()) {
        if (const std::optional<T> value = convert(stored))
            return *value;
    }
    key.Write(name, storedDefault);
    return fallback;
}

QString LoadString(TInstellingen& key, const QString& name, const QString& fallback)
{
    auto asString = [](const QVariant& v) { return std::optional<QString>(v.toString()); };
    // The fallback is also the stored form, so a missing string is written back as text.
    return Load<QString>(key, name, asString, fallback, fallback);
}

} // namespace

TRegInst::LocalAddressLookup TRegInst::HostNameAddress()
{
    return [] {
        // QHostInfo::fromName blocks until the lookup of the machine's own name ends. The first
        // IPv4 address wins, and an empty text means none was found.
        const QHostInfo host = QHostInfo::fromName(QHostInfo::localHostName());
        for (const QHostAddress& address : host.addresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol)
                return address.toString();
        }
        return QString();
    };
}

TRegInst::TRegInst(const QString& storeRoot, const LocalAddressLookup& localAddress)
    : storeRoot_(storeRoot)
{
    TInstellingen key(KeyPath, storeRoot_);
    LoadProblem = key.Problem();
    // The default false is written back as the text "0", which AsBoolean reads again as false.
    LanBuyer = Load<bool>(key, u"LAN_BUYER"_s, AsBoolean, false, u"0"_s);
    ZephNetworkId = LoadString(key, u"ZEPH_NETWORKID"_s, u"8919PM74"_s);
    Language = Load<int>(key, u"LANGUAGE"_s, AsInteger, 1, 1);
    ZephPrivateAdres = LoadString(key, u"ZEPH_PRIVATE_ADRES"_s, kDefaultPrivateAddress);
    ZephPublicAdres = LoadString(key, u"ZEPH_PUBLIC_ADRES"_s, kDefaultPublicAddress);
    UseDialupConnection = LoadString(key, u"USE_DIALUPCONNECTION"_s, u"0"_s);
    UseModemEntry = LoadString(key, u"USE_MODEMENTRY"_s, u"0"_s);
    LocalIp = localAddress();
    BuyerNetworkid = LoadString(key, u"BuyerNetworkid"_s, u"2201B"_s);
}

void TRegInst::Save() const
{
    TInstellingen key(KeyPath, storeRoot_);
    key.Write(u"LAN_BUYER"_s, LanBuyer);
    key.Write(u"ZEPH_NETWORKID"_s, ZephNetworkId);
    key.Write(u"LANGUAGE"_s, Language);
    key.Write(u"ZEPH_PRIVATE_ADRES"_s, ZephPrivateAdres);
    key.Write(u"ZEPH_PUBLIC_ADRES"_s, ZephPublicAdres);
    key.Write(u"USE_MODEM"_s, u"0"_s);
    key.Write(u"BuyerNetworkid"_s, BuyerNetworkid);
    key.Write(u"USE_DIALUPCONNECTION"_s, UseDialupConnection);
    key.Write(u"USE_MODEMENTRY"_s, UseModemEntry);
}

int TRegInst::HallClockNumber() const
{
    // The comparison is done in upper case, so "zq" also gives 1; any other code, the empty one
    // included, gives 2.
    return AuctionCode.toUpper() == u"ZQ"_s ? 1 : 2;
}

} // namespace farbidder::support
