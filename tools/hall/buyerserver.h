#pragma once

#include "eventlog.h"
#include "protocol/vilosqerlo.h"
#include "support/qmxencryption.h"

namespace farbidder::hall {

// One application of the hall that off-site buyers reach over TCP: a clock-protocol component
// under the hall's network id, listening on its "UnicastGeneral" connection, with every frame
// AES-encrypted as the buyers' clients expect. A buyer is known by the id he joined with; the
// server registers him as an "InternetBuyer" so that the typed sends reach him.
class TBuyerServer {
public:
    TBuyerServer(const char* name, const QByteArray& networkId,
                 protocol::TClockApplicationType type, TEventLog& log);
    ~TBuyerServer();
    TBuyerServer(const TBuyerServer&) = delete;
    TBuyerServer& operator=(const TBuyerServer&) = delete;

    bool Listen(const QString& address, int port, QString& error);
    void Close();

    protocol::TVILOSqErLo& Component() { return component_; }
    // Buyers whose line is up now, in the order they joined.
    QByteArrayList Joined();
    bool IsJoined(QByteArrayView buyer) const;
    // Cuts the buyer's line.
    void Drop(QByteArrayView buyer);
    // The hall's own type also sends this group to buyers, over its TCP server.
    void RouteToBuyers(const QByteArray& group);

    std::function<void(const QByteArray& buyer)> OnJoined;
    // Which line stays when a buyer's id joins on a second line: the first (true: his session
    // is in progress there) or the newest (a client coming back while its old line lingers).
    std::function<bool(const QByteArray& buyer)> KeepsFirstLine;

private:
    messaging::TQMXConnectionInfo* Server() const;
    void Joins(const QByteArray& buyer);
    void KeepOneLine(const QByteArray& buyer);

    const char* name_;
    TEventLog& log_;
    support::TQmxEncryption cipher_;
    QByteArrayList joined_;
    protocol::TVILOSqErLo component_;
};

} // namespace farbidder::hall
