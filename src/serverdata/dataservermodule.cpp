/*
 * Runs the module's queries without blocking; results come back through callbacks. Each dataset
 * has one TPendingOpen entry in pending_, holding the waiting callback and a reusable time-out
 * timer. Open arms the entry, and every state change of the dataset reaches Settled, which
 * delivers the result once the dataset stops opening. The timer only abandons the dataset, so the
 * answer always arrives through Settled. IsBuyerAllowed and ReadListBaseUrl pass continuations
 * that read the fields when the answer arrives.
 */
#include "serverdata/dataservermodule.h"

#include "serverdata/servererror.h"

#include <utility>

namespace farbidder::serverdata {

using namespace Qt::Literals::StringLiterals;

TdmAsta::TdmAsta(const support::TimerFactory& timers)
    : AstaConnection(timers), spgetbuttoninfo(AstaConnection, u"spGetButtonInfoLot"_s),
      sploginFarbidder(AstaConnection, u"SpLoginFarbidder"_s),
      acdBuylimits(AstaConnection, u"acdBuylimits"_s),
      acdGetLijstUrl(AstaConnection, u"acdGetLijstUrl"_s), timers_(timers)
{
    for (TAstaDataSet* dataset :
         {&spgetbuttoninfo, &sploginFarbidder, &acdBuylimits, &acdGetLijstUrl})
        dataset->OnStateChange = [this, dataset] { Settled(*dataset); };
}

void TdmAsta::Open(TAstaDataSet& dataset, std::function<void(bool active)> answered)
{
    // operator[] creates the entry on the first open; entries are never erased, so the timer is
    // made once per dataset.
    TPendingOpen& open = pending_[&dataset];
    // The open under way, if any, is superseded: nobody hears of it.
    open.Answered = nullptr;
    dataset.Close();
    if (!open.TimeOut) {
        open.TimeOut = timers_();
        open.TimeOut->OnTimeout = [&dataset] {
            dataset.Abandon(
                u"no answer from the data server within %1 ms"_s.arg(kOpenWait.count()));
        };
    }
    open.Answered = std::move(answered);
    // The timer is started and the callback stored before Open, so an open that settles inside
    // Open finds both ready and stops the timer.
    open.TimeOut->Start(kOpenWait);
    dataset.Open();
}

void TdmAsta::Settled(TAstaDataSet& dataset)
{
    const auto it = pending_.find(&dataset);
    // State changes with no answer waiting, or while the dataset is still opening, are ignored.
    if (it == pending_.end() || !it->second.Answered || dataset.Opening())
        return;
    // Stopped, not freed: this may be its own expiry. Taken out first: the answer may open the
    // dataset again.
    it->second.TimeOut->Stop();
    // exchange empties Answered before the call, so a second state change cannot answer twice, and
    // an Open made inside the answer installs its own callback.
    const std::function<void(bool)> answered = std::exchange(it->second.Answered, nullptr);
    answered(dataset.Active());
}

void TdmAsta::IsBuyerAllowed(const QString& BuyerCode, const QString& SpeciesCode, int LotType,
                             std::function<void(bool allowed)> answer)
{
    // Per-species limits are not checked: every buyer counts as having none.
    Q_UNUSED(SpeciesCode);
    Q_UNUSED(LotType);
    sploginFarbidder.SetParam(u"@buycode"_s, BuyerCode);
    // BuyerCode is copied into the callback because the caller's string need not live until the
    // answer.
    Open(sploginFarbidder, [this, BuyerCode, answer = std::move(answer)](bool active) {
        const auto refuse = [&](const QString& reason) {
            if (OnError)
                OnError(u"the rights of buyer %1 could not be read: %2"_s.arg(BuyerCode, reason));
            answer(false);
        };
        if (!active)
            return refuse(sploginFarbidder.LastError());
        if (!sploginFarbidder.Eof()) {
            try {
                TBuyerRights read;
                read.Authorized = sploginFarbidder.FieldByName(u"BuyAuthorized"_s).AsBoolean();
                read.LimitActive = sploginFarbidder.FieldByName(u"BuyLimitActive"_s).AsBoolean();
                read.FreeCredit = sploginFarbidder.FieldByName(u"BuyFreeCredit"_s).AsFloat();
                // Stored only after all three fields have converted, so a bad field leaves the
                // previous rights whole.
                rights_ = read;
            } catch (const EAstaError& e) {
                return refuse(e.Text());
            }
        }
        // The same rule as the blocking check: authorised, and either no active limit or credit
        // above 0.
        answer(rights_.Authorized && (!rights_.LimitActive || rights_.FreeCredit > 0));
    });
}

void TdmAsta::ReadListBaseUrl(std::function<void(const QString& error)> done)
{
    // The active flag is ignored; when the dataset could not be read, FieldByName raises and the
    // catch reports the reason.
    Open(acdGetLijstUrl, [this, done = std::move(done)](bool) {
        try {
            SetListBaseUrl(acdGetLijstUrl.FieldByName(u"Url"_s).AsString());
        } catch (const EAstaError& e) {
            done(e.Text());
            return;
        }
        // An empty text tells the caller the address was read.
        done({});
    });
}

void TdmAsta::SendKeepAlive()
{
    AstaConnection.SendCodedMessage(kKeepAliveMessage, u"KEEPALIVE!"_s);
}

} // namespace farbidder::serverdata
