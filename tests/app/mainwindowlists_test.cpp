// The main window's list menu opens the list pages in windows of their own, at the addresses the
// list server expects.
#include "app/frmweb.h"
#include "common/eventloop.h"
#include "loginrig.h"
#include "serverdata/datamodreportasta.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>

namespace farbidder::test {
namespace {

using namespace Qt::StringLiterals;

// Chromium cannot use its sandbox as root, and Qt WebEngine wants shared OpenGL contexts set up
// before the application object exists.
const bool kWebEngineReady = [] {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

QList<QPointer<app::TfrmWeb>> ListWindows()
{
    QList<QPointer<app::TfrmWeb>> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* page = qobject_cast<app::TfrmWeb*>(window))
            windows << page;
    }
    return windows;
}

TEST(MainWindowLists, AListPageOpensInAWindowOfItsOwnForTheBuyersOfBothClocks)
{
    LoginRig client;
    QAction* transactions = client.window.findChild<QAction*>(u"mnulist_transactions"_s);
    ASSERT_NE(transactions, nullptr);

    // Without a data server there is no list server to ask.
    transactions->trigger();
    EXPECT_EQ(client.prompter.shown, QStringList{u"warning: Liste pas disponible"_s});
    EXPECT_TRUE(ListWindows().isEmpty());

    client.asta.SetListBaseUrl(u"http://127.0.56.1:1/lists/list.asp?Auction=TAV"_s);
    client.klok.Context().Clocks[1].Slot.BuyerId = "1001";
    client.klok.Context().Clocks[2].Slot.BuyerId = "1002";
    transactions->trigger();
    transactions->trigger();
    const QList<QPointer<app::TfrmWeb>> windows = ListWindows();
    ASSERT_EQ(windows.size(), 2);
    for (const QPointer<app::TfrmWeb>& window : windows) {
        EXPECT_EQ(window->windowTitle(), u"Liste des transactions"_s);
        const auto* address = window->findChild<QComboBox*>(u"URLs"_s);
        EXPECT_TRUE(waitUntil([&] {
            return address->currentText() ==
                   u"http://127.0.56.1:1/lists/list.asp?Auction=TAV&BuyCode1=1001&BuyCode2=1002"
                   u"&Language=FR&Type=B&To=SelectCrieeVente.asp?url=PrintTransactionsPerBuyer.asp"
                   u"&title=Liste%20Transactions"_s;
        })) << address->currentText().toStdString();
        window->close();
    }
    // The closed windows free themselves, their browsers with them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ListWindows().isEmpty());
}

} // namespace
} // namespace farbidder::test
