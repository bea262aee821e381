#pragma once

#include "hall/auctionclock.h"
#include "hall/buyerserver.h"
#include "hall/hallconfig.h"

#include <QHash>

namespace farbidder::hall {

// The gateway engine ("GEngine") of one clock: the off-site buyers following the clock connect
// to it; it sends them the clock's group "OmhoogDraaiGroup" (statuses, lots, next lots, price
// brackets, winners, transactions, block statuses, pressing buyers, general messages), answers
// their lot requests and line checks, and hands their confirmations to the clock. A buyer who
// may not buy drops out of the lot on the clock.
class THallGateway {
public:
    // The gateway's faults on demand: it works, refuses connections (its port closed, its lines
    // cut), or is silent (its lines stay open, it reads and sends nothing).
    enum class TMode { Working, Refusing, Silent };
    // "works", "refuses connections", "is silent".
    static QString Describe(TMode mode);

    THallGateway(const TGatewayConfig& config, TAuctionClock& clock, TEventLog& log);
    ~THallGateway();

    // Listens on the configured address.
    bool Open(QString& error);
    void Close();
    bool SetMode(TMode mode, QString& error);
    TMode Mode() const { return mode_; }
    // Cuts every line; the buyers may come back.
    void DropLines();

    // The logged-in buyer behind a network id (null when not logged in), and whether he may buy
    // at this clock; set by the hall.
    std::function<const THallBuyer*(QByteArrayView buyer)> BuyerOf;
    std::function<bool(QByteArrayView buyer)> MayBuy;

    // ---- to every buyer on the line ----
    void SendLot();
    void SendStatus(const engine::TAuctionParameters& state);
    void SendSale(const THallLot& lot);
    void SendPressing(int home, int floor, const QByteArray& buyers);
    // ---- to one buyer, or every buyer on the line for "ALL" ----
    void SendGeneralMessage(const QByteArray& target, const QByteArray& text, int type, int id);
    // 0 free, 1 blocked, 3 blocked for the lot on the clock.
    void SetBlock(const QByteArray& target, int mode);

    TBuyerServer& Server() { return server_; }

private:
    using PartFiller = std::function<void(messaging::TQMXMessagePartsCollection&)>;

    void Receive(const QByteArray& sender, messaging::TQMXMessagePartsCollection& parts,
                 const QByteArray& trigger);
    void Confirm(const QByteArray& sender, const messaging::TQMXMessagePartsCollection& parts);
    void AnswerLotRequest(const QByteArray& buyer);
    void SendGroup(const QByteArray& buyer, const char* trigger, const PartFiller& fill);
    void SendToAll(const char* trigger, const PartFiller& fill);
    QByteArrayList Targets(const QByteArray& target);
    void SendBlock(const QByteArray& buyer);
    void SendLotTo(const QByteArray& buyer);
    void SendNextLotsTo(const QByteArray& buyer);
    void SendStatusTo(const QByteArray& buyer, const engine::TAuctionParameters& state);
    void AnswerLineCheck(const QByteArray& sender, const QByteArray& cluster,
                         const QByteArray& buyer, int lastTime);
    int BlockOf(const QByteArray& buyer) const;
    QByteArray LotText(const THallLot& lot) const;

    const TGatewayConfig& config_;
    TAuctionClock& clock_;
    TEventLog& log_;
    QByteArray name_;
    TBuyerServer server_;
    messaging::TQMXMessageGroupInfo* group_ = nullptr;
    QHash<QByteArray, int> blocks_; // set by the admin, by upper-cased network id
    TMode mode_ = TMode::Working;
};

// The two characters that close the lot data of a lot message.
inline constexpr char kLotDataEnd[] = "#0";

} // namespace farbidder::hall
