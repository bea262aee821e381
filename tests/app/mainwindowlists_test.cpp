// The main window's list menu asks for the list pages at the addresses the list server expects,
// for the buyers of both clocks, in the buyer's language.
#include "loginrig.h"
#include "serverdata/datamodreportasta.h"

#include <QAction>

namespace farbidder::test {
namespace {

using namespace Qt::StringLiterals;

TEST(MainWindowLists, AListPageIsAskedForWithTheBuyersOfBothClocks)
{
    LoginRig client;
    QAction* transactions = client.window.findChild<QAction*>(u"mnulist_transactions"_s);
    ASSERT_NE(transactions, nullptr);

    // Without a data server there is no list server to ask.
    transactions->trigger();
    EXPECT_EQ(client.prompter.shown, QStringList{u"warning: Liste pas disponible"_s});
    EXPECT_TRUE(client.lists.Requests.isEmpty());

    client.asta.SetListBaseUrl(u"http://127.0.56.1:1/lists/list.asp?Auction=TAV"_s);
    client.klok.Context().Clocks[1].Slot.BuyerId = "1001";
    client.klok.Context().Clocks[2].Slot.BuyerId = "1002";
    client.settings.Language = 2;
    transactions->trigger();
    transactions->trigger();
    const app::TListPageRequest expected{
        u"Liste des transactions"_s,
        u"http://127.0.56.1:1/lists/list.asp?Auction=TAV&BuyCode1=1001&BuyCode2=1002"
        u"&Language=EN&Type=B&To=SelectCrieeVente.asp?url=PrintTransactionsPerBuyer.asp"
        u"&title=Liste%20Transactions"_s,
        false, 2};
    // Each time a window of its own.
    EXPECT_EQ(client.lists.Requests, (QList<app::TListPageRequest>{expected, expected}));
    EXPECT_EQ(client.prompter.shown.size(), 1);

    // A page the program cannot show is said.
    client.lists.Accept = false;
    transactions->trigger();
    EXPECT_EQ(client.prompter.shown.size(), 2);
}

} // namespace
} // namespace farbidder::test
