/*
 * Runs the module's queries as blocking calls. Each query reopens its dataset and runs a nested
 * event loop until the dataset settles, a per-call timer expires, or a later open overtakes it.
 * Every dataset state change quits every loop in waits_, and each loop then checks its own
 * condition again. IsBuyerAllowed and ReadListBaseUrl are built on OpenAndWait, while
 * SendKeepAlive writes straight to the connection.
 */
#include "serverdata/datamodreportasta.h"

#include "serverdata/astaerror.h"

#include <algorithm>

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
        dataset->OnStateChange = [this] { WakeWaits(); };
}

void TdmAsta::WakeWaits()
{
    // Every wait checks its own dataset again; waits nested by re-entrant calls all wake.
    for (QEventLoop* loop : waits_)
        loop->quit();
}

bool TdmAsta::OpenAndWait(TAstaDataSet& dataset)
{
    // Closing first makes the dataset send a fresh request even when it is already active with an
    // older answer.
    dataset.Close();
    dataset.Open();
    // The count is read after Open, so only a later Open changes it. For example, if it reads 5
    // and a handler reopens during the wait, it becomes 6 and overtaken() turns true.
    const quint64 open = dataset.OpenCount();
    const auto overtaken = [&] { return dataset.OpenCount() != open; };
    // An open that settled inside Open, for example because it could not be sent, needs no loop.
    if (dataset.Opening()) {
        QEventLoop loop;
        bool timedOut = false;
        // Each call gets its own timer, and its expiry quits only this call's loop.
        const auto timer = timers_();
        timer->OnTimeout = [&] {
            timer->Stop();
            timedOut = true;
            loop.quit();
        };
        timer->Start(kOpenWait);
        // The loop lives on the stack, so it must leave waits_ before this block ends.
        waits_.push_back(&loop);
        while (dataset.Opening() && !timedOut && !overtaken())
            loop.exec();
        std::erase(waits_, &loop);
    }
    // An open that overtook this one has already had its own wait.
    if (overtaken())
        return false;
    // Still opening here can only mean the time-out. Abandon records the reason that later reads
    // of the dataset raise.
    if (dataset.Opening())
        dataset.Abandon(u"no answer from the data server within %1 ms"_s.arg(kOpenWait.count()));
    return dataset.Active();
}

bool TdmAsta::IsBuyerAllowed(const QString& BuyerCode, const QString& SpeciesCode, int LotType)
{
    // Per-species limits are not checked: every buyer counts as having none.
    Q_UNUSED(SpeciesCode);
    Q_UNUSED(LotType);
    // The parameter is set before the open; a re-entrant check may overwrite it before this one's
    // answer is read.
    sploginFarbidder.SetParam(u"@buycode"_s, BuyerCode);
    const bool answered = OpenAndWait(sploginFarbidder);
    const auto refuse = [&](const QString& reason) {
        if (OnError)
            OnError(u"the rights of buyer %1 could not be read: %2"_s.arg(BuyerCode, reason));
        return false;
    };
    // An active dataset that is not our answer holds another buyer's row, checked by a handler
    // that ran while this check waited.
    if (!answered)
        return refuse(sploginFarbidder.Active() ? u"a later check took over the query"_s
                                                : sploginFarbidder.LastError());
    // No row means rights_ keeps the values from the previous check.
    if (!sploginFarbidder.Eof()) {
        try {
            // Reading into a local means a field that fails to convert leaves all three stored
            // rights untouched.
            TBuyerRights read;
            read.Authorized = sploginFarbidder.FieldByName(u"BuyAuthorized"_s).AsBoolean();
            read.LimitActive = sploginFarbidder.FieldByName(u"BuyLimitActive"_s).AsBoolean();
            read.FreeCredit = sploginFarbidder.FieldByName(u"BuyFreeCredit"_s).AsFloat();
            rights_ = read;
        } catch (const EAstaError& e) {
            return refuse(e.Text());
        }
    }
    // With Authorized true and LimitActive true, a FreeCredit of 0 refuses and 12.5 allows. With
    // LimitActive false, the credit is not looked at.
    return rights_.Authorized && (!rights_.LimitActive || rights_.FreeCredit > 0);
}

void TdmAsta::ReadListBaseUrl()
{
    // The result is not checked here; reading the field of a dataset that was given up raises
    // EAstaError, which carries the failure to the caller.
    OpenAndWait(acdGetLijstUrl);
    SetListBaseUrl(acdGetLijstUrl.FieldByName(u"Url"_s).AsString());
}

void TdmAsta::SendKeepAlive()
{
    // The connection sends nothing while it is not active or a keep-alive is still unanswered; the
    // false it then returns is ignored.
    AstaConnection.SendCodedMessage(kKeepAliveMessage, u"KEEPALIVE!"_s);
}

} // namespace farbidder::serverdata
