// The main window's list menu asks for the list pages at the addresses the list server expects,
// for the buyers of both clocks, in the buyer's language.
#include "loginrig.h"
#include "serverdata/dataservermodule.h"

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

// The list address comes from the data server: only a web page is asked for, never a local file
// or a script, however the address is written.
TEST(MainWindowLists, OnlyAWebAddressIsAskedFor)
{
    LoginRig client;
    QAction* catalogue = client.window.findChild<QAction*>(u"mnulist_apport"_s);
    ASSERT_NE(catalogue, nullptr);
    for (const QString& base : {u"file:///etc/passwd?"_s, u"FILE:/home/buyer/.ssh/id_rsa?"_s,
                                u"/etc/passwd?"_s, u"data:text/html,<script>alert(1)</script>?"_s,
                                u"javascript:alert(1)//?"_s, u"http:///nohost?"_s}) {
        SCOPED_TRACE(base.toStdString());
        client.prompter.shown.clear();
        client.asta.SetListBaseUrl(base);
        catalogue->trigger();
        EXPECT_TRUE(client.lists.Requests.isEmpty());
        ASSERT_EQ(client.prompter.shown.size(), 1);
        EXPECT_TRUE(client.prompter.shown[0].startsWith(
            u"warning: Liste pas disponible\r\nL'adresse des listes n'est pas une adresse web "
            u"(http, https) : "_s +
            base))
            << client.prompter.shown[0].toStdString();
    }
    client.asta.SetListBaseUrl(u"HTTPS://lists.example/list.asp?"_s);
    catalogue->trigger();
    EXPECT_EQ(client.lists.Requests.size(), 1);
}

} // namespace
} // namespace farbidder::test
