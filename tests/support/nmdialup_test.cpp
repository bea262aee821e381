// The NetworkManager layer against a stand-in NetworkManager on a private D-Bus bus.
#include "common/eventloop.h"
#include "support/nmdialup.h"

#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <memory>

using NmConnectionSettings = QMap<QString, QVariantMap>;
// Lets Qt carry the nested map that GetSettings returns; SetUp also registers it for D-Bus before
// the fakes are called.
Q_DECLARE_METATYPE(NmConnectionSettings)

using namespace Qt::StringLiterals;
using namespace farbidder::support;

namespace {

const QString kRoot = u"/org/freedesktop/NetworkManager"_s;

class FakeProfile : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Settings.Connection")
public:
    FakeProfile(const QString& id, const QString& type) : id_(id), type_(type) {}
public slots:
    // Returns only the connection group with id and type, which is all the backend needs here to
    // tell dial-up profiles from the rest.
    NmConnectionSettings GetSettings() const
    {
        return {{u"connection"_s, QVariantMap{{u"id"_s, id_}, {u"type"_s, type_}}}};
    }

private:
    QString id_;
    QString type_;
};

class FakeSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Settings")
public:
    QList<QDBusObjectPath> profiles;
public slots:
    // The profile object paths, in the order SetUp registered them.
    QList<QDBusObjectPath> ListConnections() const { return profiles; }
};

class FakeDevice : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Device")
    Q_PROPERTY(QString Interface MEMBER interfaceName)
    Q_PROPERTY(uint DeviceType MEMBER deviceType)
public:
    // Exported as D-Bus properties; with these values ListActiveConnections reports DeviceName
    // ttyUSB0 and DeviceType modem.
    QString interfaceName = u"ttyUSB0"_s;
    uint deviceType = 8;
signals:
    // Emitted by the tests to move the dialling on: new state 70 from 50 is reported to TDialUp as
    // event 14, Authenticated.
    void StateChanged(uint newState, uint oldState, uint reason);
};

class FakeActive : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Connection.Active")
    Q_PROPERTY(QString Id MEMBER id)
    Q_PROPERTY(QString Type MEMBER type)
    Q_PROPERTY(uint State MEMBER state)
    Q_PROPERTY(QList<QDBusObjectPath> Devices MEMBER devices)
public:
    QString id;
    QString type;
    // ListActiveConnections reports state 2 as 8192.
    uint state = 1;
    // Every fake active connection runs over the single device SetUp exports at Devices/3.
    QList<QDBusObjectPath> devices{QDBusObjectPath(kRoot + u"/Devices/3"_s)};
signals:
    void StateChanged(uint state, uint reason);
};

class FakeManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(QList<QDBusObjectPath> ActiveConnections MEMBER active)
public:
    explicit FakeManager(QDBusConnection bus) : bus_(std::move(bus)) {}
    QList<QDBusObjectPath> active;
    QStringList deactivated;
    // Owns each fake active connection by path, which keeps the object handed to registerObject
    // alive.
    std::map<QString, std::unique_ptr<FakeActive>> objects;

    FakeActive& AddActive(const QString& path, const QString& id, const QString& type, uint state)
    {
        // Reusing a path replaces and destroys the earlier object, so references taken to it
        // before become dangling.
        auto& object = objects[path];
        object = std::make_unique<FakeActive>();
        object->id = id;
        object->type = type;
        object->state = state;
        // Exported on the service connection, and its path is added to ActiveConnections so the
        // backend finds it.
        bus_.registerObject(path, object.get(), QDBusConnection::ExportAllContents);
        active.append(QDBusObjectPath(path));
        return *object;
    }
public slots:
    // Ignores its arguments and starts the same line, ActiveConnection/9 in state 1, on every
    // call, so each dial replaces the previous fake object at that path.
    QDBusObjectPath ActivateConnection(const QDBusObjectPath&, const QDBusObjectPath&,
                                       const QDBusObjectPath&)
    {
        const QString path = kRoot + u"/ActiveConnection/9"_s;
        AddActive(path, u"Provider"_s, u"gsm"_s, 1);
        return QDBusObjectPath(path);
    }
    // Only records the path, so tests can check what was hung up and in what order.
    void DeactivateConnection(const QDBusObjectPath& path) { deactivated.append(path.path()); }

private:
    QDBusConnection bus_;
};

// A private bus with a stand-in NetworkManager that knows three profiles.
class NetworkManagerDialUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // --print-address=1 makes the daemon write its bus address to standard output, read below
        // as the first line.
        busProcess.start(daemon,
                         {u"--session"_s, u"--nofork"_s, u"--nopidfile"_s, u"--print-address=1"_s});
        ASSERT_TRUE(busProcess.waitForStarted());
        ASSERT_TRUE(farbidder::test::waitUntil([&] { return busProcess.canReadLine(); }));
        const QString address = QString::fromUtf8(busProcess.readLine()).trimmed();
        qDBusRegisterMetaType<NmConnectionSettings>();

        // Two named connections to one private bus: the fake serves on one and the backend calls
        // from the other, so each call passes through the daemon.
        service =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, u"nm"_s));
        client =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, u"client"_s));
        ASSERT_TRUE(service->isConnected() && client->isConnected());

        manager = std::make_unique<FakeManager>(*service);
        service->registerObject(kRoot, manager.get(), QDBusConnection::ExportAllContents);
        service->registerObject(kRoot + u"/Settings"_s, &settings,
                                QDBusConnection::ExportAllContents);
        service->registerObject(kRoot + u"/Devices/3"_s, &device,
                                QDBusConnection::ExportAllContents);
        const std::pair<const char*, const char*> profiles[] = {
            {"Provider", "gsm"}, {"Wired", "802-3-ethernet"}, {"office vpn", "vpn"}};
        // Paths Settings/0 to Settings/2 come from the list size before each append; of the three,
        // only the gsm and vpn profiles count as dial-up entries in the tests.
        for (const auto& [id, type] : profiles) {
            const QString path =
                kRoot + u"/Settings/"_s + QString::number(settings.profiles.size());
            profileObjects.push_back(
                std::make_unique<FakeProfile>(QString::fromLatin1(id), QString::fromLatin1(type)));
            service->registerObject(path, profileObjects.back().get(),
                                    QDBusConnection::ExportAllSlots);
            settings.profiles.append(QDBusObjectPath(path));
        }
        // The well-known name is claimed last, after every object is exported, so the backend
        // never meets a half-built service.
        ASSERT_TRUE(service->registerService(u"org.freedesktop.NetworkManager"_s));
        backend = std::make_unique<TNetworkManagerDialUp>(*client);
    }

    void TearDown() override
    {
        // The backend goes first because it uses the client connection; then both connections by
        // name, then the daemon.
        backend.reset();
        QDBusConnection::disconnectFromBus(u"client"_s);
        QDBusConnection::disconnectFromBus(u"nm"_s);
        busProcess.kill();
        busProcess.waitForFinished();
    }

    QProcess busProcess;
    std::unique_ptr<QDBusConnection> service;
    std::unique_ptr<QDBusConnection> client;
    std::unique_ptr<FakeManager> manager;
    FakeSettings settings;
    FakeDevice device;
    std::vector<std::unique_ptr<FakeProfile>> profileObjects;
    std::unique_ptr<TNetworkManagerDialUp> backend;
};

TEST_F(NetworkManagerDialUp, ListsDialUpProfilesAndTheirActiveConnections)
{
    QStringList names;
    EXPECT_EQ(backend->ListEntries(names), 0);
    // The ethernet profile is left out.
    EXPECT_EQ(names, (QStringList{u"office vpn"_s, u"Provider"_s}));

    manager->AddActive(kRoot + u"/ActiveConnection/1"_s, u"Wired"_s, u"802-3-ethernet"_s, 2);
    manager->AddActive(kRoot + u"/ActiveConnection/2"_s, u"Provider"_s, u"gsm"_s, 2);
    QList<TDialUpConnection> active;
    EXPECT_EQ(backend->ListActiveConnections(active), 0);
    // Only the gsm line of the two active connections is reported.
    ASSERT_EQ(active.size(), 1);
    EXPECT_EQ(active[0].Handle, kRoot + u"/ActiveConnection/2"_s);
    EXPECT_EQ(active[0].EntryName, u"Provider"_s);
    EXPECT_EQ(active[0].State, 8192);
    EXPECT_EQ(active[0].DeviceType, u"modem"_s);
    EXPECT_EQ(active[0].DeviceName, u"ttyUSB0"_s);

    EXPECT_EQ(backend->CheckEntry(u"Provider"_s), 0);
    // The Wired profile exists but is not a dial-up entry, so it counts as not found.
    EXPECT_EQ(backend->CheckEntry(u"Wired"_s), nm::EntryNotFound);
}

TEST_F(NetworkManagerDialUp, DiallingReportsTheStatesOfTheLine)
{
    TDialUp dialUp(*backend);
    QStringList events;
    // Collects each event as state and text; the third argument is ignored.
    dialUp.OnAsyncEvent = [&](int state, const QString& text, int) {
        events.append(QString::number(state) + u' ' + text);
    };
    dialUp.Entry = u"Provider"_s;
    // Dial returns at once; the first event comes later through the event loop, hence the wait.
    ASSERT_EQ(dialUp.Dial(), 0);
    EXPECT_EQ(dialUp.Handle(), kRoot + u"/ActiveConnection/9"_s);
    ASSERT_TRUE(farbidder::test::waitUntil([&] { return events.size() == 1; }));

    // Refers to the current object at /9 and is used only until the next Dial replaces it.
    FakeActive& line = *manager->objects.at(kRoot + u"/ActiveConnection/9"_s);
    emit device.StateChanged(70, 50, 0);
    ASSERT_TRUE(farbidder::test::waitUntil([&] { return events.size() == 2; }));
    // State 4 with reason 6 on the active connection is reported as 8193, timed out.
    emit line.StateChanged(4, 6);
    ASSERT_TRUE(farbidder::test::waitUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(events, (QStringList{u"0 Opening port"_s, u"14 Authenticated"_s,
                                   u"8193 The connection attempt timed out"_s}));

    ASSERT_EQ(dialUp.Dial(), 0);
    ASSERT_TRUE(farbidder::test::waitUntil([&] { return events.size() == 4; }));
    // Looked up again because the second Dial replaced the object that line referred to.
    emit manager->objects.at(kRoot + u"/ActiveConnection/9"_s)->StateChanged(2, 1);
    ASSERT_TRUE(farbidder::test::waitUntil([&] { return events.size() == 5; }));
    EXPECT_EQ(events.last(), u"8192 Connected"_s);

    dialUp.HangUp();
    // The redial hung up the failed line first, as every dial does with the line before it.
    const QString line9 = kRoot + u"/ActiveConnection/9"_s;
    // Deactivation travels over the bus, hence the wait; both entries are /9 because the fake
    // returns that path for every dial.
    ASSERT_TRUE(farbidder::test::waitUntil([&] { return manager->deactivated.size() == 2; }));
    EXPECT_EQ(manager->deactivated, (QStringList{line9, line9}));
}

TEST_F(NetworkManagerDialUp, AMissingServiceIsReportedAsAnError)
{
    // Dropping the well-known name makes NetworkManager unreachable while the bus itself stays up.
    service->unregisterService(u"org.freedesktop.NetworkManager"_s);
    QStringList names;
    EXPECT_EQ(backend->ListEntries(names), nm::ServiceUnreachable);
    EXPECT_TRUE(backend->ErrorText(nm::ServiceUnreachable)
                    .startsWith(u"NetworkManager could not be reached: "_s));
    QString handle;
    // Dialling fails with the same code as listing.
    EXPECT_EQ(backend->Dial(u"Provider"_s, handle, {}), nm::ServiceUnreachable);
}

} // namespace

#include "nmdialup_test.moc"
