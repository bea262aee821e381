#pragma once

#include "serverdata/serverconnection.h"
#include "serverdata/serverdataset.h"
#include "support/timer.h"

#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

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

    // Reopens the dataset; `answered` runs once: when the dataset is active with the answer
    // (true), or its request has failed or kOpenWait has passed (false) — at once, inside this
    // call, when the request cannot even be sent. After the time-out
    // the open is given up, so reading the dataset raises EAstaError naming the time-out.
    // Nothing waits: the event loop goes on meanwhile. One open of a dataset at a time: opening
    // it again supersedes the open under way, whose `answered` is then never called.
    void Open(TAstaDataSet& dataset, std::function<void(bool active)> answered);

    // Whether the buyer may buy, answered later through `answer`: authorised, and either no
    // active limit or credit left. A buyer code without a row reuses the rights of the previous
    // check. When the rights cannot be read at all (no connection, no answer in time, a bad
    // answer) the answer is false, the stored rights stay as they were and OnError tells why: a
    // failed check never grants. The species and lot type do not change the answer. A later
    // check supersedes one still waiting, whose answer is then never given.
    void IsBuyerAllowed(const QString& BuyerCode, const QString& SpeciesCode, int LotType,
                        std::function<void(bool allowed)> answer);
    const TBuyerRights& BuyerRights() const { return rights_; }

    const QString& ListBaseUrl() const { return listBaseUrl_; }
    void SetListBaseUrl(const QString& Url) { listBaseUrl_ = Url; }
    // The list-address step of the connect sequence: reads the base address from the parameter
    // table; `done` runs later with an empty text, or with the reason it could not be read
    // (ListBaseUrl then keeps its value).
    void ReadListBaseUrl(std::function<void(const QString& error)> done);

    // The coded keep-alive message, sent by the clock controller's check-alive pass.
    void SendKeepAlive();

    // A rights check that failed, with the reason.
    std::function<void(const QString& text)> OnError;

private:
    // The open of a dataset; waiting while Answered is set.
    struct TPendingOpen {
        std::function<void(bool active)> Answered;
        std::unique_ptr<support::ITimer> TimeOut;
    };
    void Settled(TAstaDataSet& dataset);

    support::TimerFactory timers_;
    std::map<TAstaDataSet*, TPendingOpen> pending_;
    TBuyerRights rights_;
    QString listBaseUrl_;
};

} // namespace farbidder::serverdata
