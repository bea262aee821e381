#pragma once

#include "serverdata/astaconnection.h"
#include "serverdata/astadataset.h"
#include "support/timer.h"

#include <QEventLoop>
#include <QString>
#include <chrono>
#include <functional>
#include <vector>

namespace farbidder::serverdata {

// The rights of a buyer as the last rights check read them.
struct TBuyerRights {
    bool Authorized = false;
    bool LimitActive = false;
    double FreeCredit = 0.0;
};

// The data-server module: the connection to the auction's application server and the few
// queries the client runs on the central database — the list pages' base address, the buyer's
// right to buy, and the keep-alive of the line.
class TdmAsta {
public:
    static constexpr std::chrono::milliseconds kOpenWait{7500};
    static constexpr qint32 kKeepAliveMessage = 1;

    explicit TdmAsta(const support::TimerFactory& timers = support::QtTimerFactory());
    TdmAsta(const TdmAsta&) = delete;
    TdmAsta& operator=(const TdmAsta&) = delete;

    // Not active at start; the connect sequence sets its address (port 9000 unless it says
    // otherwise) and activates it.
    TAstaClientConnection AstaConnection;
    // Configured for the central system but run by nothing in this client.
    TAstaDataSet spgetbuttoninfo;
    TAstaDataSet sploginFarbidder;
    // Configured for the central system but run by nothing in this client.
    TAstaDataSet acdBuylimits;
    TAstaDataSet acdGetLijstUrl;

    // Reopens the dataset and lets other events run until it is active, its open has failed or
    // kOpenWait has passed. In the last case the open is given up, so reading the dataset
    // raises EAstaError naming the time-out. True when the dataset is active with the answer
    // to this open; false also when a handler that ran during the wait opened it again.
    bool OpenAndWait(TAstaDataSet& dataset);

    // Whether the buyer may buy: authorised, and either no active limit or credit left. A buyer
    // code without a row reuses the rights of the previous check. When the rights cannot be
    // read at all (no connection, no answer in time, a bad answer) the answer is False, the
    // stored rights stay as they were and OnError tells why: a failed check never grants.
    // The species and lot type do not change the answer.
    bool IsBuyerAllowed(const QString& BuyerCode, const QString& SpeciesCode, int LotType);
    const TBuyerRights& BuyerRights() const { return rights_; }

    const QString& ListBaseUrl() const { return listBaseUrl_; }
    void SetListBaseUrl(const QString& Url) { listBaseUrl_ = Url; }
    // The list-address step of the connect sequence: reads the base address from the parameter
    // table. Raises EAstaError when it cannot be read; ListBaseUrl then keeps its value.
    void ReadListBaseUrl();

    // The coded keep-alive message, sent by the clock controller's check-alive pass.
    void SendKeepAlive();

    // A rights check that failed, with the reason.
    std::function<void(const QString& text)> OnError;

private:
    void WakeWaits();

    support::TimerFactory timers_;
    std::vector<QEventLoop*> waits_;
    TBuyerRights rights_;
    QString listBaseUrl_;
};

} // namespace farbidder::serverdata
