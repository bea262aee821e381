/*
 * Loads the buyer client's stored settings from its key and writes them back. ValueLoader reads
 * each value in turn and converts it, falling back to a default when the value is missing or does
 * not convert. It gathers those defaults for one write at the end and notes every value that was
 * present but unusable. The constructor calls Finish after the last Load, so the defaults are
 * written and the report joins the store's own problem in LoadProblem.
 */
#include "support/clientsettings.h"

#include "support/settingsdefaults.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QStringList>
#include <optional>

namespace farbidder::support {

using namespace Qt::StringLiterals;

const QString TRegInst::KeyPath = u"HKEY_CURRENT_USER\\Software\\Korvane\\KESTA\\Farbidder\\"_s;

namespace {

std::optional<int> AsInteger(const QVariant& v)
{
    bool ok = false;
    // Text is trimmed before toInt, so " 2 " reads as 2; other variant types go through QVariant's
    // own integer conversion.
    const int n =
        v.typeId() == QMetaType::QString ? v.toString().trimmed().toInt(&ok) : v.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

std::optional<bool> AsBoolean(const QVariant& v)
{
    // Integers are tried first: "0" is false and any other number, for example "5", is true. Only
    // then are the words true and false accepted, in any case; "yes" is unusable.
    if (const std::optional<int> n = AsInteger(v))
        return *n != 0;
    const QString text = v.toString().trimmed();
    if (text.compare(u"true"_s, Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"false"_s, Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

// Reads the stored values; one that is missing or cannot be used takes its default, and the
// defaults are written back together, in their stored form. A value that was there but could
// not be used is named for the user.
class ValueLoader {
public:
    explicit ValueLoader(TInstellingen& key) : key_(key) {}

    template <typename T, typename Convert>
    T Load(const QString& name, Convert convert, const T& fallback, const QVariant& storedDefault)
    {
        const QVariant stored = key_.Read(name);
        // The report starts from the store's text for a value it could not read. A value that was
        // read but does not convert replaces that text with its quoted form.
        QString unusable = key_.UnreadableText(name);
        if (stored.isValid()) {
            if (const std::optional<T> value = convert(stored))
                return *value;
            unusable = u"\"%1\""_s.arg(stored.toString());
        }
        // A value that is simply missing takes its default without a report line, but the default
        // is still written back.
        if (!unusable.isEmpty())
            reset_ << u"%1 was %2, now %3"_s.arg(name, unusable, storedDefault.toString());
        // What is written is storedDefault, which may differ in form from the returned fallback:
        // LAN_BUYER returns false but writes "0".
        defaults_.append({name, storedDefault});
        return fallback;
    }

    QString LoadString(const QString& name, const QString& fallback)
    {
        // Any stored variant converts to text, so a string setting is reset only when it is
        // missing or unreadable.
        auto asString = [](const QVariant& v) { return std::optional<QString>(v.toString()); };
        return Load<QString>(name, asString, fallback, fallback);
    }

    // Writes the defaults; returns what the user is told about the values that were reset.
    QString Finish()
    {
        // The key is written only when at least one default was taken.
        if (!defaults_.isEmpty())
            key_.WriteAll(defaults_);
        if (reset_.isEmpty())
            return {};
        return u"Settings values of %1 could not be read and were reset to their defaults: %2."_s
            .arg(key_.FileName(), reset_.join(u"; "_s));
    }

private:
    TInstellingen& key_;
    QList<TInstellingen::NamedValue> defaults_;
    QStringList reset_;
};

} // namespace

TRegInst::LocalAddressLookup TRegInst::HostNameAddress()
{
    return [] {
        // The host's own name is resolved by a blocking lookup; IPv6 addresses are skipped.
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
    ValueLoader values(key);
    LanBuyer = values.Load<bool>(u"LAN_BUYER"_s, AsBoolean, false, u"0"_s);
    ZephNetworkId = values.LoadString(u"ZEPH_NETWORKID"_s, u"8919PM74"_s);
    Language = values.Load<int>(u"LANGUAGE"_s, AsInteger, 1, 1);
    ZephPrivateAdres = values.LoadString(u"ZEPH_PRIVATE_ADRES"_s, kDefaultPrivateAddress);
    ZephPublicAdres = values.LoadString(u"ZEPH_PUBLIC_ADRES"_s, kDefaultPublicAddress);
    UseDialupConnection = values.LoadString(u"USE_DIALUPCONNECTION"_s, u"0"_s);
    UseModemEntry = values.LoadString(u"USE_MODEMENTRY"_s, u"0"_s);
    // LocalIp is found anew on each run and is not read from the key.
    LocalIp = localAddress();
    BuyerNetworkid = values.LoadString(u"BuyerNetworkid"_s, u"2201B"_s);
    QStringList problems{key.Problem(), values.Finish()};
    // Empty entries are dropped, so LoadProblem has no blank lines and stays empty when both parts
    // are.
    problems.removeAll(QString());
    LoadProblem = problems.join(u"\n"_s);
}

void TRegInst::Save() const
{
    TInstellingen key(KeyPath, storeRoot_);
    // USE_MODEM is always written as "0"; the constructor does not load it.
    key.WriteAll({{u"LAN_BUYER"_s, LanBuyer},
                  {u"ZEPH_NETWORKID"_s, ZephNetworkId},
                  {u"LANGUAGE"_s, Language},
                  {u"ZEPH_PRIVATE_ADRES"_s, ZephPrivateAdres},
                  {u"ZEPH_PUBLIC_ADRES"_s, ZephPublicAdres},
                  {u"USE_MODEM"_s, u"0"_s},
                  {u"BuyerNetworkid"_s, BuyerNetworkid},
                  {u"USE_DIALUPCONNECTION"_s, UseDialupConnection},
                  {u"USE_MODEMENTRY"_s, UseModemEntry}});
}

int TRegInst::HallClockNumber() const
{
    // The comparison goes through toUpper, so "zq" also gives 1; an empty or any other code gives
    // 2.
    return AuctionCode.toUpper() == u"ZQ"_s ? 1 : 2;
}

} // namespace farbidder::support
