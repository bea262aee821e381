/*
 * Tests the JSON-backed registry emulation. TInstellingen maps a backslash key path to a .json
 * file below a root folder and stores each value as a type/value pair. TRegInst loads the client's
 * settings from one such key: on a first run it writes defaults, it converts or resets entries it
 * cannot use, and it saves them again. The fixture points every TRegInst at a fresh temporary root
 * and fixes the local address. Stored and Entry read the file back, Store and WriteKeyFile plant
 * values or raw bytes beforehand, and FileReplacements counts how often the file was put in place
 * whole.
 */
#include "support/settingsstore.h"
#include "support/clientsettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using farbidder::support::ERegistryError;
using farbidder::support::TInstellingen;
using farbidder::support::TRegInst;

namespace {

// Counts how often a file of the folder was put in place whole (renamed or linked there).
class FileReplacements {
public:
    FileReplacements(const QString& folder, const QString& name)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(name.toLocal8Bit())
    {
        EXPECT_GE(fd_, 0);
        // IN_CREATE counts a file made under the name and IN_MOVED_TO one renamed onto it;
        // truncating and rewriting an existing file raises neither, so in-place writes are not
        // counted.
        EXPECT_GE(
            inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CREATE),
            0);
    }
    ~FileReplacements() { ::close(fd_); }
    // Adds everything queued since the last call to a running total, so each call returns the
    // count since construction.
    int Count()
    {
        // Aligned so the cast to inotify_event below is valid.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Events without a name concern the folder itself; the name is NUL-padded, and
                // comparing with a char pointer stops at the first NUL.
                if (event->len > 0 && name_ == event->name)
                    ++count_;
                // Each record is a header followed by len bytes of name, so the next one starts
                // right after.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return count_;
    }

private:
    int fd_;
    QByteArray name_;
    int count_ = 0;
};

// Where TRegInst::KeyPath lands below the root: its parts become folders under HKEY_CURRENT_USER
// and the last part a .json file.
const QString kKeyFile = u"/HKEY_CURRENT_USER/Software/Korvane/KESTA/Farbidder.json"_s;

class Settings : public ::testing::Test {
protected:
    QJsonObject Stored() const
    {
        QFile file(store.path() + kKeyFile);
        // EXPECT rather than ASSERT because ASSERT_* can only be used in functions returning void.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    // An empty object when the name is missing.
    QJsonObject Entry(const QString& name) const { return Stored().value(name).toObject(); }
    void Store(const QString& name, const QVariant& value)
    {
        // Writes through a separate key object, as another program would, before TRegInst loads.
        TInstellingen(TRegInst::KeyPath, store.path()).Write(name, value);
    }
    TRegInst Load() const
    {
        // The address supplier is fixed, so LocalIp is predictable.
        return TRegInst(store.path(), [] { return u"192.0.2.7"_s; });
    }
    void WriteKeyFile(const QByteArray& text) const
    {
        // Raw bytes bypass TInstellingen, so tests can plant content it would never write.
        QFile file(store.path() + kKeyFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    QTemporaryDir store;
};

QJsonObject Typed(const QString& type, const QJsonValue& value)
{
    return QJsonObject{{u"type"_s, type}, {u"value"_s, value}};
}

TEST_F(Settings, FirstRunStoresEveryDefaultWithItsType)
{
    const TRegInst settings = Load();
    EXPECT_FALSE(settings.LanBuyer);
    EXPECT_EQ(settings.ZephNetworkId, u"8919PM74"_s);
    EXPECT_EQ(settings.Language, 1);
    EXPECT_EQ(settings.BuyerNetworkid, u"2201B"_s);
    EXPECT_EQ(settings.UseDialupConnection, u"0"_s);
    EXPECT_EQ(settings.UseModemEntry, u"0"_s);
    EXPECT_EQ(settings.LocalIp, u"192.0.2.7"_s);
    EXPECT_EQ(settings.AutoConnectSteps, 15);
    EXPECT_TRUE(settings.LoadProblem.isEmpty());

    const QJsonObject stored = Stored();
    // LocalIp and AutoConnectSteps are not among the eight stored entries, and LanBuyer false is
    // stored as the string 0.
    EXPECT_EQ(stored.size(), 8);
    EXPECT_EQ(stored.value(u"LAN_BUYER"_s), Typed(u"string"_s, u"0"_s));
    EXPECT_EQ(stored.value(u"LANGUAGE"_s), Typed(u"integer"_s, 1));
    EXPECT_EQ(stored.value(u"ZEPH_NETWORKID"_s), Typed(u"string"_s, u"8919PM74"_s));
    EXPECT_EQ(stored.value(u"BuyerNetworkid"_s), Typed(u"string"_s, u"2201B"_s));
    for (const QString& name : {u"ZEPH_PRIVATE_ADRES"_s, u"ZEPH_PUBLIC_ADRES"_s,
                                u"USE_DIALUPCONNECTION"_s, u"USE_MODEMENTRY"_s})
        EXPECT_EQ(Entry(name).value(u"type"_s), u"string"_s) << name.toStdString();
}

TEST_F(Settings, SaveWritesTheStoredValuesAndNeverThePassword)
{
    TRegInst settings = Load();
    settings.LanBuyer = true;
    settings.Language = 2;
    settings.BuyerNetworkid = u"7777X"_s;
    settings.LoginPassword = u"s3cret-pass"_s;
    settings.LoginBuyerId = u"7777X"_s;
    settings.Save();

    const QJsonObject stored = Stored();
    // Save adds USE_MODEM to the eight and writes LanBuyer true as integer 1, although its default
    // was stored as a string.
    EXPECT_EQ(stored.size(), 9);
    EXPECT_EQ(stored.value(u"LAN_BUYER"_s), Typed(u"integer"_s, 1));
    EXPECT_EQ(stored.value(u"LANGUAGE"_s), Typed(u"integer"_s, 2));
    EXPECT_EQ(stored.value(u"USE_MODEM"_s), Typed(u"string"_s, u"0"_s));
    QFile file(store.path() + kKeyFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes are searched, so the password cannot hide in any encoding of the JSON.
    EXPECT_FALSE(file.readAll().contains("s3cret-pass"));

    const TRegInst reloaded = Load();
    EXPECT_TRUE(reloaded.LanBuyer);
    EXPECT_EQ(reloaded.Language, 2);
    EXPECT_EQ(reloaded.BuyerNetworkid, u"7777X"_s);
    EXPECT_TRUE(reloaded.LoginPassword.isEmpty());
}

TEST_F(Settings, StoredValuesAreConvertedOrResetToTheirDefault)
{
    struct Case {
        QString name;
        QVariant stored;
        QJsonObject afterLoad; // how the value is stored after loading
    };
    // A numeric string for LANGUAGE is accepted and left as stored, while text that is no number
    // becomes the integer default 1 and is written back; LAN_BUYER keeps True but turns maybe into
    // the string 0.
    const Case cases[] = {
        {u"LANGUAGE"_s, u"2"_s, Typed(u"string"_s, u"2"_s)},
        {u"LANGUAGE"_s, u"abc"_s, Typed(u"integer"_s, 1)},
        {u"LANGUAGE"_s, 3, Typed(u"integer"_s, 3)},
        {u"LAN_BUYER"_s, 1, Typed(u"integer"_s, 1)},
        {u"LAN_BUYER"_s, u"True"_s, Typed(u"string"_s, u"True"_s)},
        {u"LAN_BUYER"_s, u"maybe"_s, Typed(u"string"_s, u"0"_s)},
        {u"BuyerNetworkid"_s, 42, Typed(u"integer"_s, 42)},
    };
    for (const Case& c : cases) {
        // Each pass overwrites the entry of the previous pass, so the cases do not affect each
        // other.
        Store(c.name, c.stored);
        const TRegInst settings = Load();
        EXPECT_EQ(Entry(c.name), c.afterLoad) << c.name.toStdString();
        if (c.name == u"LANGUAGE"_s) {
            EXPECT_EQ(settings.Language, c.afterLoad.value(u"value"_s).toVariant().toInt());
        }
    }
    Store(u"LAN_BUYER"_s, u"True"_s);
    EXPECT_TRUE(Load().LanBuyer);
    Store(u"BuyerNetworkid"_s, 42);
    EXPECT_EQ(Load().BuyerNetworkid, u"42"_s);
}

TEST_F(Settings, AnUnreadableEntryAloneIsResetAndTheUserIsTold)
{
    Load();
    QJsonObject file = Stored();
    file.insert(u"ZEPH_PUBLIC_ADRES"_s, Typed(u"string"_s, u"auction.example.org"_s));
    // 1.5 is no whole number, so LANGUAGE is reset although its stored type says integer.
    file.insert(u"LANGUAGE"_s, Typed(u"integer"_s, 1.5));
    file.insert(u"LAN_BUYER"_s, Typed(u"string"_s, u"maybe"_s));
    // A boolean where a string is expected is reset as well.
    file.insert(u"USE_MODEMENTRY"_s, Typed(u"boolean"_s, true));
    // Neither typed nor one of the client's names, so it must stay untouched and unreported.
    file.insert(u"SomeoneElses"_s, QJsonValue(u"not a typed value"_s));
    WriteKeyFile(QJsonDocument(file).toJson());

    const TRegInst settings = Load();
    EXPECT_EQ(settings.ZephPublicAdres, u"auction.example.org"_s);
    EXPECT_EQ(settings.Language, 1);
    EXPECT_FALSE(settings.LanBuyer);
    EXPECT_EQ(settings.UseModemEntry, u"0"_s);
    // The message names each reset entry together with the value or type that was refused.
    for (const QString& told :
         {u"LANGUAGE"_s, u"1.5"_s, u"LAN_BUYER"_s, u"maybe"_s, u"USE_MODEMENTRY"_s, u"boolean"_s})
        EXPECT_TRUE(settings.LoadProblem.contains(told)) << settings.LoadProblem.toStdString();
    EXPECT_FALSE(settings.LoadProblem.contains(u"ZEPH_PUBLIC_ADRES"_s));
    EXPECT_FALSE(settings.LoadProblem.contains(u"SomeoneElses"_s)) << "nothing of ours was reset";

    const QJsonObject stored = Stored();
    EXPECT_EQ(stored.value(u"LANGUAGE"_s), Typed(u"integer"_s, 1));
    EXPECT_EQ(stored.value(u"LAN_BUYER"_s), Typed(u"string"_s, u"0"_s));
    EXPECT_EQ(stored.value(u"USE_MODEMENTRY"_s), Typed(u"string"_s, u"0"_s));
    EXPECT_EQ(stored.value(u"ZEPH_PUBLIC_ADRES"_s), file.value(u"ZEPH_PUBLIC_ADRES"_s));
    EXPECT_EQ(stored.value(u"SomeoneElses"_s), file.value(u"SomeoneElses"_s)) << "kept as found";
    // The resets were written back, so a second load finds nothing to report.
    EXPECT_TRUE(Load().LoadProblem.isEmpty());
}

TEST_F(Settings, AFileThatIsNoJsonIsKeptAsideAndTheDefaultsAreUsed)
{
    Load();
    // JSON cut off before its closing braces.
    const QByteArray broken = "{ \"LANGUAGE\": { \"type\": \"integer\", \"value\": 2 ";
    WriteKeyFile(broken);
    const TRegInst settings = Load();
    EXPECT_EQ(settings.Language, 1);
    EXPECT_TRUE(settings.LoadProblem.contains(u"was kept as"_s))
        << settings.LoadProblem.toStdString();
    // A fresh file with the eight defaults replaces the broken one.
    EXPECT_EQ(Stored().size(), 8);

    // The broken file is renamed with a suffix; exactly one such file exists, byte for byte as
    // planted.
    const QStringList aside = QDir(store.path() + u"/HKEY_CURRENT_USER/Software/Korvane/KESTA"_s)
                                  .entryList({u"Farbidder.json.unreadable-*"_s});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(store.path() + u"/HKEY_CURRENT_USER/Software/Korvane/KESTA/"_s + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), broken);
}

// A save that stops half-way (a full disk, a crash) must not leave half the values new: the key's
// file is replaced once, with every value.
TEST_F(Settings, LoadingAndSavingReplaceTheFileOnceWithEveryValue)
{
    const QString folder = store.path() + u"/HKEY_CURRENT_USER/Software/Korvane/KESTA"_s;
    // inotify can only watch an existing folder, so it is made before the first Load.
    ASSERT_TRUE(QDir().mkpath(folder));
    FileReplacements replacements(folder, u"Farbidder.json"_s);
    TRegInst settings = Load();
    EXPECT_EQ(replacements.Count(), 1) << "the defaults of a first run";
    settings.Language = 2;
    settings.Save();
    EXPECT_EQ(replacements.Count(), 2);
    Load();
    // Loading values that need no change writes nothing.
    EXPECT_EQ(replacements.Count(), 2) << "nothing to write back";
}

TEST(Instellingen, KeyPathsMapOntoFoldersBelowTheirRoot)
{
    QTemporaryDir store;
    struct Case {
        QString path;
        QString file; // empty: the key cannot be opened
    };
    // Backslashes separate folders; leading, doubled and trailing separators are dropped, and
    // HKEY_CURRENT_USER is the root unless the path names another. Empty or root-only paths, ..
    // parts and a forward slash inside a name leave the key closed.
    const Case cases[] = {
        {u"Software\\Test"_s, u"/HKEY_CURRENT_USER/Software/Test.json"_s},
        {u"\\\\Software\\\\Test\\"_s, u"/HKEY_CURRENT_USER/Software/Test.json"_s},
        {u"HKEY_LOCAL_MACHINE\\Software\\Test"_s, u"/HKEY_LOCAL_MACHINE/Software/Test.json"_s},
        {u""_s, QString()},
        {u"\\"_s, QString()},
        {u"Software\\..\\..\\escape"_s, QString()},
        {u"Software\\a/b"_s, QString()},
    };
    for (const Case& c : cases) {
        TInstellingen key(c.path, store.path());
        EXPECT_EQ(key.IsOpen(), !c.file.isEmpty()) << c.path.toStdString();
        if (c.file.isEmpty()) {
            // Writing to a closed key throws, and reading gives an invalid value.
            EXPECT_THROW(key.Write(u"x"_s, 1), ERegistryError);
            EXPECT_FALSE(key.Read(u"x"_s).isValid());
        } else {
            EXPECT_EQ(key.FileName(), store.path() + c.file);
        }
    }
}

TEST(Instellingen, ValuesKeepTheirTypeAndNamesIgnoreCase)
{
    QTemporaryDir store;
    const QDateTime moment(QDate(2025, 3, 14), QTime(9, 30, 15, 250));
    {
        // The block ends this key's lifetime before a second key reads the file.
        TInstellingen key(u"Software\\Test"_s, store.path());
        key.Write(u"Number"_s, 7);
        key.Write(u"Small"_s, QVariant::fromValue<short>(-3));
        key.Write(u"Flag"_s, true);
        key.Write(u"Ratio"_s, 0.25);
        key.Write(u"Text"_s, u"8919PM74"_s);
        key.Write(u"Moment"_s, moment);
        // Names ignore case, so this overwrites Number and NUMBER later reads 8.
        key.Write(u"number"_s, 8);
    }
    const TInstellingen key(u"Software\\Test"_s, store.path());
    EXPECT_EQ(key.Read(u"NUMBER"_s), QVariant(8));
    // A short comes back as an int, and true as 1.
    EXPECT_EQ(key.Read(u"Small"_s), QVariant(-3));
    EXPECT_EQ(key.Read(u"Flag"_s), QVariant(1));
    EXPECT_EQ(key.Read(u"Ratio"_s), QVariant(0.25));
    EXPECT_EQ(key.Read(u"Text"_s), QVariant(u"8919PM74"_s));
    // The milliseconds survive the round trip.
    EXPECT_EQ(key.Read(u"Moment"_s).toDateTime(), moment);
    EXPECT_FALSE(key.Read(u"Missing"_s).isValid());
}

TEST(Instellingen, OtherTypesAreRefused)
{
    QTemporaryDir store;
    TInstellingen key(u"Software\\Test"_s, store.path());
    for (const QVariant& value :
         {QVariant(QByteArray("raw")), QVariant(QStringList{u"a"_s}), QVariant(qint64{1} << 40)}) {
        try {
            key.Write(u"Value"_s, value);
            ADD_FAILURE() << value.typeName();
        } catch (const ERegistryError& error) {
            EXPECT_STREQ(error.what(), "This DataType can not be stored in the registry");
        }
    }
    // A refused write stores nothing.
    EXPECT_FALSE(key.Read(u"Value"_s).isValid());
}

} // namespace
