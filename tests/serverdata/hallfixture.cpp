/*
 * Builds the pieces the data-server tests share: a seed of buyers, a server with its own in-memory
 * store on one address whose log lines are kept, and helpers that drive a TdmAsta module. Each
 * helper starts an asynchronous call, then runs the event loop through waitUntil until the call's
 * callback has set a local result. When the wait ends without an answer, the result stays empty.
 */
#include "serverdata/hallfixture.h"

#include "common/eventloop.h"
#include "serverdata/codec.h"

#include <gtest/gtest.h>

namespace farbidder::test {

using namespace Qt::Literals::StringLiterals;

hall::TDataSeed TestSeed()
{
    hall::TDataSeed seed;
    seed.ListBaseUrl = u"http://lists.test/list.asp?Auction=TAV"_s;
    // The codes of each buyer name the case it covers: no credit, one cent, no limit, and refused.
    seed.Buyers = {
        {u"NOCRED"_s, u"ZERO"_s, false, true, true, 0.0},
        {u"CENT"_s, u"ONECENT"_s, false, true, true, 0.01},
        {u"FREE"_s, u"NOLIMIT"_s, false, true, false, 0.0},
        {u"BANNED"_s, u"REFUSED"_s, false, false, false, 1000.0},
    };
    return seed;
}

HallServer::HallServer(const QString& address, const hall::TDataSeed& seed) : Address(address)
{
    QString error;
    // Each server opens its own ":memory:" store, so tests never share data.
    EXPECT_TRUE(Store.Open(u":memory:"_s, seed, error)) << error.toStdString();
    // The log handler is set before Listen, so lines written while starting are kept too.
    Server.OnLog = [this](const QString& line) { Log.append(line); };
    EXPECT_TRUE(Server.Listen(QHostAddress(address))) << Server.ErrorString().toStdString();
}

bool HallServer::Logged(const QString& part) const
{
    // A substring match on any kept line is enough.
    return !Log.filter(part).isEmpty();
}

bool Connect(serverdata::TdmAsta& module, const QString& address)
{
    module.AstaConnection.SetAddress(address);
    module.AstaConnection.SetActive(true);
    // Returns false when waitUntil gives up before the connection is active.
    return waitUntil([&] { return module.AstaConnection.Active(); });
}

std::optional<bool> Allowed(serverdata::TdmAsta& module, const QString& buyer)
{
    std::optional<bool> answer;
    // The callback writes into the local answer, and the wait spins the loop until it has.
    module.IsBuyerAllowed(buyer, {}, 0, [&answer](bool allowed) { answer = allowed; });
    waitUntil([&] { return answer.has_value(); });
    return answer;
}

QString ReadListBaseUrl(serverdata::TdmAsta& module)
{
    std::optional<QString> error;
    // The callback passes error text, which is empty when the address was read.
    module.ReadListBaseUrl([&error](const QString& text) { error = text; });
    waitUntil([&] { return error.has_value(); });
    // An error that never came is reported as "no answer", so it differs from success.
    return error.value_or(QStringLiteral("no answer"));
}

} // namespace farbidder::test
