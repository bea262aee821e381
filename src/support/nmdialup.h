#pragma once

#include "support/dialup.h"

#include <QDBusConnection>
#include <memory>

namespace farbidder::support {

// How NetworkManager's states map onto the client's dial-up states; -1 for states that report
// nothing.
namespace nm {
int DialStateOfActiveConnection(uint state);
int DialStateOfDevice(uint state);
// The error code that a deactivation reason stands for; 0 when the line was ended on purpose.
int DialErrorOfReason(uint reason);
constexpr int ServiceUnreachable = 900;
constexpr int EntryNotFound = 901;
} // namespace nm

// The dial-up service over NetworkManager's D-Bus interface. The entries are the connection
// profiles that are dialled on demand (mobile broadband, PPPoE, Bluetooth, VPN and WireGuard),
// listed by name; dialling activates the profile and reports the state changes of its active
// connection and of its device.
class TNetworkManagerDialUp final : public IDialUpBackend {
public:
    explicit TNetworkManagerDialUp(QDBusConnection bus = QDBusConnection::systemBus());
    ~TNetworkManagerDialUp() override;

    int ListEntries(QStringList& names) override;
    int ListActiveConnections(QList<TDialUpConnection>& connections) override;
    int CheckEntry(const QString& entry) override;
    int Dial(const QString& entry, QString& handle, const Notify& notify) override;
    void HangUp(const QString& handle) override;
    QString ErrorText(int code) const override;

private:
    class Bus;
    std::unique_ptr<Bus> bus_;
};

} // namespace farbidder::support
