/*
 * Checks whether a multicast datagram sent to a group comes back over the loopback interface, and
 * tries once to make it do so. RoundTrip joins the group on the loopback interface with a
 * receiving socket bound to the probe port. It then sends one datagram through loopback with
 * multicast loopback switched on and waits up to 500 ms for it to arrive. EnsureLoopbackMulticast
 * probes, runs the two ip commands, probes again, and fills whyNot only when both probes fail.
 */
#include "multicastloopback.h"

#include "common/eventloop.h"

#include <QNetworkInterface>
#include <QProcess>
#include <QUdpSocket>
#include <QVariant>

namespace farbidder::test {

namespace {

constexpr quint16 kProbePort = 8349;

// Returns the first interface flagged as loopback, or a default interface that is not valid when
// none is, which RoundTrip treats as failure.
QNetworkInterface Loopback()
{
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        if (i.flags().testFlag(QNetworkInterface::IsLoopBack))
            return i;
    }
    return {};
}

bool RoundTrip(const QHostAddress& group)
{
    const QNetworkInterface lo = Loopback();
    QUdpSocket in;
    QUdpSocket out;
    if (!lo.isValid() ||
        !in.bind(QHostAddress::AnyIPv4, kProbePort,
                 QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint) ||
        !in.joinMulticastGroup(group, lo))
        return false;
    out.bind(QHostAddress::LocalHost, 0);
    out.setMulticastInterface(lo);
    out.setSocketOption(QAbstractSocket::MulticastLoopbackOption, QVariant(1));
    out.writeDatagram("probe", group, kProbePort);
    return waitUntil([&] { return in.hasPendingDatagrams(); }, std::chrono::milliseconds(500));
}

} // namespace

bool EnsureLoopbackMulticast(const QByteArray& group, QByteArray& whyNot)
{
    const QHostAddress address(QString::fromLatin1(group));
    if (RoundTrip(address))
        return true;
    // The exit codes of both commands are ignored: only the second probe decides the result, so a
    // run without root permission simply ends with whyNot filled.
    QProcess::execute(QStringLiteral("ip"), {"link", "set", "lo", "multicast", "on"});
    QProcess::execute(QStringLiteral("ip"), {"route", "add", "224.0.0.0/4", "dev", "lo"});
    if (RoundTrip(address))
        return true;
    whyNot = "no multicast over the loopback interface (as root: ip link set lo multicast on; "
             "ip route add 224.0.0.0/4 dev lo)";
    return false;
}

} // namespace farbidder::test
