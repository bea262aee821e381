/*
 * Implements the dial-up back end over NetworkManager's D-Bus API. The private Bus class makes
 * blocking calls and property reads, and collects dial-up profiles by name. While one line is
 * being dialled, Bus listens to the StateChanged signals of its active connection and first
 * device, turning them into dial states through the nm mapping functions. TNetworkManagerDialUp's
 * methods wrap these calls and mostly return 0 or an error code, which ErrorText turns back into
 * text, using the failure text kept in Bus::lastError.
 */
#include "support/nmdialup.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QHash>
#include <QMap>
#include <QObject>
#include <algorithm>
#include <optional>

using NmConnectionSettings = QMap<QString, QVariantMap>;
// Registering this map type, which the Bus constructor does, lets the GetSettings reply, a map of
// setting groups to key-value maps, be read into NmConnectionSettings.
Q_DECLARE_METATYPE(NmConnectionSettings)

namespace farbidder::support {

using namespace Qt::StringLiterals;

namespace {

const QString kService = u"org.freedesktop.NetworkManager"_s;
const QString kManagerPath = u"/org/freedesktop/NetworkManager"_s;
const QString kManager = u"org.freedesktop.NetworkManager"_s;
const QString kSettingsPath = u"/org/freedesktop/NetworkManager/Settings"_s;
const QString kSettings = u"org.freedesktop.NetworkManager.Settings"_s;
const QString kProfile = u"org.freedesktop.NetworkManager.Settings.Connection"_s;
const QString kActive = u"org.freedesktop.NetworkManager.Connection.Active"_s;
const QString kDevice = u"org.freedesktop.NetworkManager.Device"_s;
const QString kProperties = u"org.freedesktop.DBus.Properties"_s;
// It is passed for the device and specific-object arguments of ActivateConnection, which leaves
// both for NetworkManager to choose.
const QString kNoObject = u"/"_s;
// Only profiles and active connections whose type is in this list are seen as dial-up lines.
const QStringList kDialUpTypes = {u"gsm"_s,       u"cdma"_s, u"pppoe"_s,
                                  u"bluetooth"_s, u"vpn"_s,  u"wireguard"_s};
// Disconnect reasons are shifted by this base so ErrorText can tell them from other codes: reason
// 6 becomes 1006 and maps back to the time-out text.
constexpr int kReasonBase = 1000;
constexpr int kCallTimeoutMs = 10000;

QString DeviceTypeName(uint type)
{
    static const QHash<uint, QString> names = {{1, u"ethernet"_s},
                                               {5, u"bluetooth"_s},
                                               {8, u"modem"_s},
                                               {23, u"ppp"_s},
                                               {29, u"wireguard"_s}};
    // Any type not in the table, including a missing property read as 0, gives "device".
    return names.value(type, u"device"_s);
}

QString ReasonText(int reason)
{
    static const QHash<int, QString> texts = {
        {0, u"The connection ended for an unknown reason"_s},
        {1, u"The connection ended without a reason"_s},
        {2, u"The connection was ended by the user"_s},
        {3, u"The device of the connection was disconnected"_s},
        {4, u"The service of the connection stopped"_s},
        {5, u"The IP configuration of the connection was not valid"_s},
        {6, u"The connection attempt timed out"_s},
        {7, u"The service of the connection did not start in time"_s},
        {8, u"The service of the connection failed to start"_s},
        {9, u"The secrets the connection needs were not given"_s},
        {10, u"Logging on to the remote side failed"_s},
        {11, u"The connection was deleted"_s},
        {12, u"A connection this one depends on failed"_s},
        {13, u"The device of the connection could not be set up"_s},
        {14, u"The device of the connection was removed"_s},
    };
    // A reason outside the table is shown with its number, for example "The connection failed
    // (reason 20)".
    return texts.value(reason, u"The connection failed (reason %1)"_s.arg(reason));
}

QList<QDBusObjectPath> ObjectPaths(const QVariant& value)
{
    QList<QDBusObjectPath> paths;
    // A property read in a variant can arrive still marshalled as a QDBusArgument, so both forms
    // are accepted; anything else gives an empty list.
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> paths;
    else
        paths = value.value<QList<QDBusObjectPath>>();
    return paths;
}

} // namespace

namespace nm {

int DialStateOfActiveConnection(uint state)
{
    switch (state) {
    case 1:
        return dialstate::OpeningPort; // activating
    case 2:
        return dialstate::Connected; // activated
    case 4:
        return dialstate::Disconnected; // deactivated
    default:
        // Any other value gives -1, which callers skip or report as disconnected.
        return -1;
    }
}

int DialStateOfDevice(uint state)
{
    static const QHash<uint, int> states = {{40, 1},   // prepare: port opened
                                            {50, 2},   // config: connecting device
                                            {60, 5},   // need auth: start authenticating
                                            {70, 14},  // ip config: authenticated
                                            {80, 18},  // ip check: projected
                                            {90, 21}}; // secondaries: logging on network
    // For example, device state 60 gives 5; states outside the table give -1 and are not reported.
    return states.value(state, -1);
}

int DialErrorOfReason(uint reason)
{
    // Reason 2, ended by the user, counts as no error; any other reason r gives 1000 + r.
    return reason == 2 ? 0 : kReasonBase + static_cast<int>(reason);
}

} // namespace nm

// The D-Bus side: calls, and the receiver of the state-change signals of the line being dialled.
class TNetworkManagerDialUp::Bus : public QObject {
    Q_OBJECT
public:
    explicit Bus(QDBusConnection connection) : connection_(std::move(connection))
    {
        qDBusRegisterMetaType<NmConnectionSettings>();
    }

    // The reply's arguments, or nothing after recording the failure.
    std::optional<QList<QVariant>> Call(const QString& path, const QString& interface,
                                        const QString& method, const QList<QVariant>& args = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, path, interface, method);
        call.setArguments(args);
        // Other events run while NetworkManager answers, as in every wait of the client.
        const QDBusMessage reply = connection_.call(call, QDBus::BlockWithGui, kCallTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            // When the reply carries no error text, the connection's last error is used.
            lastError = reply.errorMessage().isEmpty() ? connection_.lastError().message()
                                                       : reply.errorMessage();
            return std::nullopt;
        }
        return reply.arguments();
    }

    std::optional<QVariant> Property(const QString& path, const QString& interface,
                                     const QString& name)
    {
        const auto reply = Call(path, kProperties, u"Get"_s, {interface, name});
        if (!reply || reply->isEmpty())
            return std::nullopt;
        // Properties.Get answers with one variant wrapping the value, which is unwrapped here.
        return reply->first().value<QDBusVariant>().variant();
    }

    // Dial-up profiles by name, or nothing when NetworkManager cannot be asked.
    std::optional<QMap<QString, QString>> Profiles()
    {
        const auto listed = Call(kSettingsPath, kSettings, u"ListConnections"_s);
        if (!listed || listed->isEmpty())
            return std::nullopt;
        QMap<QString, QString> profiles;
        for (const QDBusObjectPath& path : ObjectPaths(listed->first())) {
            const auto reply = Call(path.path(), kProfile, u"GetSettings"_s);
            if (!reply || reply->isEmpty())
                continue; // a profile that went away meanwhile
            NmConnectionSettings settings;
            // Two profiles with the same id keep only the one listed last, since insert replaces
            // the path.
            reply->first().value<QDBusArgument>() >> settings;
            const QVariantMap connection = settings.value(u"connection"_s);
            if (kDialUpTypes.contains(connection.value(u"type"_s).toString()))
                profiles.insert(connection.value(u"id"_s).toString(), path.path());
        }
        return profiles;
    }

    void Watch(const QString& activePath, const Notify& notify)
    {
        // Only one line is watched at a time; the signals of an earlier one are disconnected
        // first.
        Unwatch();
        notify_ = notify;
        activePath_ = activePath;
        connection_.connect(kService, activePath_, kActive, u"StateChanged"_s, this,
                            SLOT(ActiveStateChanged(uint, uint)));
        if (const auto devices = Property(activePath_, kActive, u"Devices"_s)) {
            const QList<QDBusObjectPath> paths = ObjectPaths(*devices);
            if (!paths.isEmpty()) {
                // Only the first device of the connection is followed.
                devicePath_ = paths.first().path();
                connection_.connect(kService, devicePath_, kDevice, u"StateChanged"_s, this,
                                    SLOT(DeviceStateChanged(uint, uint, uint)));
            }
        }
        // A state reached before the signals were connected is reported too.
        if (const auto state = Property(activePath_, kActive, u"State"_s))
            ActiveStateChanged(state->toUInt(), 1);
    }

    void Unwatch()
    {
        if (!activePath_.isEmpty())
            connection_.disconnect(kService, activePath_, kActive, u"StateChanged"_s, this,
                                   SLOT(ActiveStateChanged(uint, uint)));
        if (!devicePath_.isEmpty())
            connection_.disconnect(kService, devicePath_, kDevice, u"StateChanged"_s, this,
                                   SLOT(DeviceStateChanged(uint, uint, uint)));
        activePath_.clear();
        devicePath_.clear();
        // With notify_ empty, the slots drop any late signal of a line no longer watched.
        notify_ = {};
    }

    QString lastError;

private slots:
    void ActiveStateChanged(uint state, uint reason)
    {
        const int dialState = nm::DialStateOfActiveConnection(state);
        if (dialState < 0 || !notify_)
            return;
        const int error = dialState == dialstate::Disconnected ? nm::DialErrorOfReason(reason) : 0;
        // The callback is copied because Unwatch below empties notify_, so a disconnect ends the
        // watch before the callback runs, and the callback may dial again.
        const Notify notify = notify_;
        if (dialState == dialstate::Disconnected)
            Unwatch();
        notify(dialState, error);
    }

    void DeviceStateChanged(uint newState, uint, uint)
    {
        const int dialState = nm::DialStateOfDevice(newState);
        if (dialState >= 0 && notify_)
            notify_(dialState, 0);
    }

private:
    QDBusConnection connection_;
    QString activePath_;
    QString devicePath_;
    Notify notify_;
};

TNetworkManagerDialUp::TNetworkManagerDialUp(QDBusConnection bus)
    : bus_(std::make_unique<Bus>(std::move(bus)))
{
}

TNetworkManagerDialUp::~TNetworkManagerDialUp() = default;

int TNetworkManagerDialUp::ListEntries(QStringList& names)
{
    const auto profiles = bus_->Profiles();
    if (!profiles)
        return nm::ServiceUnreachable;
    names = profiles->keys();
    // Names are sorted again case-insensitively, since the map's keys come in case-sensitive
    // order.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return 0;
}

int TNetworkManagerDialUp::ListActiveConnections(QList<TDialUpConnection>& connections)
{
    const auto active = bus_->Property(kManagerPath, kManager, u"ActiveConnections"_s);
    if (!active)
        return nm::ServiceUnreachable;
    // Connections are appended, so whatever the list already held stays.
    for (const QDBusObjectPath& path : ObjectPaths(*active)) {
        const QString at = path.path();
        // A property that cannot be read becomes an empty variant, so its type is empty and the
        // connection is skipped.
        if (!kDialUpTypes.contains(
                bus_->Property(at, kActive, u"Type"_s).value_or(QVariant()).toString()))
            continue;
        TDialUpConnection connection;
        connection.Handle = at;
        connection.EntryName = bus_->Property(at, kActive, u"Id"_s).value_or(QVariant()).toString();
        const int state = nm::DialStateOfActiveConnection(
            bus_->Property(at, kActive, u"State"_s).value_or(QVariant()).toUInt());
        // An unknown state is reported as disconnected.
        connection.State = state < 0 ? dialstate::Disconnected : state;
        const QList<QDBusObjectPath> devices =
            ObjectPaths(bus_->Property(at, kActive, u"Devices"_s).value_or(QVariant()));
        if (!devices.isEmpty()) {
            const QString device = devices.first().path();
            connection.DeviceType = DeviceTypeName(
                bus_->Property(device, kDevice, u"DeviceType"_s).value_or(QVariant()).toUInt());
            connection.DeviceName =
                bus_->Property(device, kDevice, u"Interface"_s).value_or(QVariant()).toString();
        }
        connections.append(connection);
    }
    return 0;
}

int TNetworkManagerDialUp::CheckEntry(const QString& entry)
{
    const auto profiles = bus_->Profiles();
    if (!profiles)
        return nm::ServiceUnreachable;
    return profiles->contains(entry) ? 0 : nm::EntryNotFound;
}

int TNetworkManagerDialUp::Dial(const QString& entry, QString& handle, const Notify& notify)
{
    // The profile list is read anew on each dial, so a profile renamed or deleted since
    // ListEntries gives EntryNotFound.
    const auto profiles = bus_->Profiles();
    if (!profiles)
        return nm::ServiceUnreachable;
    if (!profiles->contains(entry))
        return nm::EntryNotFound;
    const auto reply = bus_->Call(kManagerPath, kManager, u"ActivateConnection"_s,
                                  {QVariant::fromValue(QDBusObjectPath(profiles->value(entry))),
                                   QVariant::fromValue(QDBusObjectPath(kNoObject)),
                                   QVariant::fromValue(QDBusObjectPath(kNoObject))});
    if (!reply || reply->isEmpty())
        return nm::ServiceUnreachable;
    // The returned active-connection path is the handle that the watch and HangUp use.
    handle = reply->first().value<QDBusObjectPath>().path();
    bus_->Watch(handle, notify);
    return 0;
}

void TNetworkManagerDialUp::HangUp(const QString& handle)
{
    // Watching stops first, so the deactivation this call causes is not reported as a disconnect.
    bus_->Unwatch();
    bus_->Call(kManagerPath, kManager, u"DeactivateConnection"_s,
               {QVariant::fromValue(QDBusObjectPath(handle))});
}

QString TNetworkManagerDialUp::ErrorText(int code) const
{
    if (code == nm::ServiceUnreachable)
        return u"NetworkManager could not be reached: "_s + bus_->lastError;
    if (code == nm::EntryNotFound)
        return u"The dial-up entry was not found"_s;
    // For example, code 1003 gives the text for reason 3, the device being disconnected.
    if (code >= kReasonBase)
        return ReasonText(code - kReasonBase);
    return u"Error %1"_s.arg(code);
}

} // namespace farbidder::support

#include "nmdialup.moc"
