/*
 * Opens list page windows with OpenListPage against a small HTTP server of the test's own and
 * drives them as a buyer would: typing in the address box, Alt+arrows, actions and printing.
 * GoesTo is the one wait that every navigation goes through. It holds until a load has finished
 * and the window's history stands at the expected address. Every window opened is kept in
 * `windows` and closed by the destructor, which then flushes deferred deletes. The
 * ScriptedPrompter collects the messages that a window shows the buyer.
 */
#include "uisupport/busyindicator.h"
#include "listwindow/webwindow.h"
#include "common/eventloop.h"
#include "hall/httpserver.h"
#include "common/scriptedprompter.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using farbidder::app::TfrmWeb;
using farbidder::test::waitUntil;

namespace {

// Pages "/a.html", "/b.html" ... from a web server of the test's own, as the list server gives
// them: the window shows web pages only.
class ListPageWindow : public ::testing::Test {
protected:
    ListPageWindow()
        : pages(
              [](const farbidder::hall::THttpRequest& request) {
                  // Each page is named after its path; "/a.html" gives "a.html" after mid(1) and
                  // "a" after chopped(5).
                  const QByteArray name = request.Path.mid(1).chopped(5);
                  return farbidder::hall::THttpAnswer{
                      200, "text/html", "<html><body><h1>" + name + "</h1></body></html>"};
              },
              farbidder::support::QtTimerFactory())
    {
        // Port 0 lets the system choose a free port, which Page reads back through Port().
        EXPECT_TRUE(pages.Listen(QHostAddress(u"127.0.140.1"_s), 0));
    }
    ~ListPageWindow() override
    {
        // The QPointer is null for a window that has already deleted itself, so it is skipped.
        for (const QPointer<TfrmWeb>& window : windows) {
            if (window)
                window->close();
        }
        // The closed windows free themselves, their browsers with them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QUrl Page(const QString& name) const
    {
        return QUrl(u"http://127.0.140.1:%1/%2.html"_s.arg(pages.Port()).arg(name));
    }
    // Fully encoded is the form that the history, the address box and the browser URL are compared
    // in.
    QString Address(const QString& name) const { return Page(name).toString(QUrl::FullyEncoded); }
    TfrmWeb* Open(const QString& home, bool addressBoxEnabled = true, int language = 1)
    {
        TfrmWeb* window = farbidder::app::OpenListPage(u"Liste des transactions"_s, home,
                                                       addressBoxEnabled, language, prompter);
        // The window is recorded so that the destructor closes it.
        windows << window;
        // The home page is asked for once the window is up, so nothing has loaded yet.
        EXPECT_TRUE(GoesTo(window, home, [] {}));
        return window;
    }
    // Does what leads the window to the address and waits until the page has loaded there.
    static bool GoesTo(TfrmWeb* window, const QString& address, const std::function<void()>& go)
    {
        // The spy is made before go() runs, so a load that finishes during go() is still counted.
        QSignalSpy loaded(window->Browser(), &QWebEngineView::loadFinished);
        go();
        return waitUntil(
            [&] {
                const auto& history = window->History();
                // The history check is needed along with the signal, so that a load seen is one
                // that ended at this address. The Index() >= 0 test keeps Entries() from being
                // read while the history is empty.
                return !loaded.isEmpty() && !window->Loading() && history.Index() >= 0 &&
                       history.Entries()[history.Index()] == address;
            },
            std::chrono::seconds(20));
    }
    static QAction* Action(TfrmWeb* window, const QString& name)
    {
        return window->findChild<QAction*>(name);
    }
    static QComboBox* AddressBox(TfrmWeb* window)
    {
        return window->findChild<QComboBox*>(u"URLs"_s);
    }
    // Types the address into the address box, presses Enter and waits for the page.
    static bool Typed(TfrmWeb* window, const QString& address)
    {
        // The edit is cleared first, so the typed address replaces the one shown instead of being
        // appended to it.
        return GoesTo(window, address, [&] {
            QLineEdit* edit = AddressBox(window)->lineEdit();
            edit->clear();
            QTest::keyClicks(edit, address);
            QTest::keyClick(edit, Qt::Key_Return);
        });
    }
    static QStringList AddressList(TfrmWeb* window)
    {
        // The items are read from the top down, so the newest typed address comes first.
        QStringList items;
        for (int i = 0; i < AddressBox(window)->count(); ++i)
            items << AddressBox(window)->itemText(i);
        return items;
    }

    farbidder::hall::THttpServer pages;
    // The print test writes its PDF here.
    QTemporaryDir printouts;
    farbidder::test::ScriptedPrompter prompter;
    QList<QPointer<TfrmWeb>> windows;
};

TEST_F(ListPageWindow, OpensItsHomePageInAWindowOfItsOwn)
{
    TfrmWeb* first = Open(Address(u"a"_s), false, 2);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), u"Liste des transactions"_s);
    // A new window opens at 1024×768.
    EXPECT_EQ(first->size(), QSize(1024, 768));
    EXPECT_FALSE(AddressBox(first)->isEnabled());
    EXPECT_EQ(first->History().Entries(), QStringList{Address(u"a"_s)});
    EXPECT_EQ(AddressBox(first)->currentText(), Address(u"a"_s));
    EXPECT_EQ(first->findChild<QLabel*>(u"pnlAddress"_s)->text(), Address(u"a"_s));
    EXPECT_FALSE(Action(first, u"BackAction"_s)->isEnabled());
    EXPECT_FALSE(Action(first, u"ForwardAction"_s)->isEnabled());
    EXPECT_EQ(Action(first, u"BackAction"_s)->text(), u"Back"_s) << "English is column 1";

    TfrmWeb* second = Open(Address(u"b"_s));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isVisible());
    // With the default language 1, the same action reads "Retour".
    EXPECT_EQ(Action(second, u"BackAction"_s)->text(), u"Retour"_s);
    // Valid web pages raise no prompt.
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(ListPageWindow, BackAndForwardFollowTheHistoryAndAltArrowsPressThem)
{
    TfrmWeb* window = Open(Address(u"a"_s));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Typed(window, Address(u"b"_s)));
    // The history is now a, b, c, at index 2.
    ASSERT_TRUE(Typed(window, Address(u"c"_s)));
    EXPECT_TRUE(Action(window, u"BackAction"_s)->isEnabled());
    EXPECT_FALSE(Action(window, u"ForwardAction"_s)->isEnabled());

    window->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
    ASSERT_TRUE(GoesTo(window, Address(u"b"_s),
                       [&] { QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier); }));
    // Alt+Left moved back from c to b, which is index 1.
    EXPECT_EQ(window->History().Index(), 1);
    EXPECT_TRUE(Action(window, u"ForwardAction"_s)->isEnabled());
    ASSERT_TRUE(
        GoesTo(window, Address(u"a"_s), [&] { Action(window, u"BackAction"_s)->trigger(); }));
    EXPECT_FALSE(Action(window, u"BackAction"_s)->isEnabled());
    ASSERT_TRUE(GoesTo(window, Address(u"b"_s),
                       [&] { QTest::keyClick(window, Qt::Key_Right, Qt::AltModifier); }));

    // A new page from the middle drops what lay ahead.
    ASSERT_TRUE(Typed(window, Address(u"a"_s) + u"?again"_s));
    // Typing a new address from b, at index 1, drops c and gives a, b, a?again.
    EXPECT_EQ(window->History().Entries(),
              (QStringList{Address(u"a"_s), Address(u"b"_s), Address(u"a"_s) + u"?again"_s}));
    EXPECT_FALSE(Action(window, u"ForwardAction"_s)->isEnabled());
}

TEST_F(ListPageWindow, AddressesTypedInTheBoxGoToTheTopOfItsList)
{
    TfrmWeb* window = Open(Address(u"a"_s));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(AddressList(window).isEmpty()) << "going home is not typed";

    ASSERT_TRUE(Typed(window, Address(u"b"_s)));
    ASSERT_TRUE(Typed(window, Address(u"c"_s)));
    // The newest typed address is placed first.
    EXPECT_EQ(AddressList(window), (QStringList{Address(u"c"_s), Address(u"b"_s)}));

    ASSERT_TRUE(Typed(window, Address(u"b"_s)));
    // Typing b again moves it to the top without adding a second entry.
    EXPECT_EQ(AddressList(window), (QStringList{Address(u"b"_s), Address(u"c"_s)}));
}

TEST_F(ListPageWindow, WhileAPageLoadsTheAnimationRunsAndStopEndsIt)
{
    // A list server that takes the request and never answers.
    QTcpServer server;
    // Port 0 again; the server accepts the connection but never writes, so the page stays loading.
    ASSERT_TRUE(server.listen(QHostAddress(u"127.0.50.1"_s), 0));
    TfrmWeb* window = farbidder::app::OpenListPage(
        u"Catalogue complet"_s, u"http://127.0.50.1:%1/slow"_s.arg(server.serverPort()), false, 1,
        prompter);
    windows << window;
    auto* animation = window->findChild<farbidder::app::TBusyIndicator*>(u"Animate1"_s);
    ASSERT_TRUE(waitUntil([&] { return window->Loading(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(animation->IsRunning());
    EXPECT_TRUE(Action(window, u"StopAction"_s)->isEnabled());

    int asked = 0;
    // The comma expression counts the call, then returns false, so nothing would be printed.
    window->ChoosePrinter = [&](QPrinter&, QWidget*) { return ++asked, false; };
    Action(window, u"acPrint"_s)->trigger();
    EXPECT_EQ(asked, 0) << "a page still loading is not printed";

    Action(window, u"StopAction"_s)->trigger();
    // Stop ends the load, and with it the animation and the Stop action.
    ASSERT_TRUE(waitUntil([&] { return !window->Loading(); }, std::chrono::seconds(20)));
    EXPECT_FALSE(animation->IsRunning());
    EXPECT_FALSE(Action(window, u"StopAction"_s)->isEnabled());
}

TEST_F(ListPageWindow, PrintsALoadedPageOnThePrinterChosen)
{
    TfrmWeb* window = Open(Address(u"a"_s));
    ASSERT_NE(window, nullptr);
    const QString pdf = printouts.filePath(u"printed.pdf"_s);
    // Choosing PDF output into the temporary folder and returning true lets the print go ahead
    // without a dialog.
    window->ChoosePrinter = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    QSignalSpy finished(window->Browser(), &QWebEngineView::printFinished);
    Action(window, u"acPrint"_s)->trigger();
    ASSERT_TRUE(finished.wait(20000));
    // The first argument of printFinished tells whether the print succeeded.
    EXPECT_TRUE(finished.first().first().toBool());
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    // A PDF file starts with "%PDF-".
    EXPECT_EQ(printed.read(5), "%PDF-");

    // Closed while it prints, the window goes away but lives on until the print is done.
    const QPointer<TfrmWeb> alive(window);
    Action(window, u"acPrint"_s)->trigger();
    window->close();
    EXPECT_FALSE(window->isVisible());
    // After deferred deletes are flushed, the QPointer still holds the window, which shows it is
    // kept alive while printing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(alive);
    ASSERT_TRUE(finished.wait(20000));
    // Once the print is done, the window deletes itself.
    EXPECT_TRUE(waitUntil([&] { return alive.isNull(); }));
}

// The list address comes from the data server, and a page may lead anywhere: whatever is not a
// web page is never shown, and the buyer is told why.
TEST_F(ListPageWindow, OnlyWebPagesAreShown)
{
    const QString refused = u"warning: Only web pages (http, https) are shown: "_s;
    TfrmWeb* window = farbidder::app::OpenListPage(u"Catalogue complet"_s,
                                                   u"file:///etc/hostname"_s, true, 2, prompter);
    windows << window;
    ASSERT_TRUE(waitUntil([&] { return !prompter.shown.isEmpty(); }));
    EXPECT_EQ(prompter.shown, QStringList{refused + u"file:///etc/hostname"_s});
    EXPECT_TRUE(window->History().Entries().isEmpty());

    // A loaded web page is needed first, so that the browser URL can be checked to stay on it.
    ASSERT_TRUE(Typed(window, Address(u"a"_s)));
    // A local file, a bare path, a data URL and a javascript URL are each refused with the same
    // prefix, and the browser stays on page a.
    for (const QString& address : {u"file:///etc/hostname"_s, u"/etc/hostname"_s,
                                   u"data:text/html,<h1>x</h1>"_s, u"javascript:alert(1)"_s}) {
        SCOPED_TRACE(address.toStdString());
        prompter.shown.clear();
        QLineEdit* edit = AddressBox(window)->lineEdit();
        edit->clear();
        QTest::keyClicks(edit, address);
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !prompter.shown.isEmpty(); }));
        EXPECT_TRUE(prompter.shown[0].startsWith(refused)) << prompter.shown[0].toStdString();
        EXPECT_EQ(window->Browser()->url().toString(QUrl::FullyEncoded), Address(u"a"_s));
    }

    // A page that leads to a local file.
    prompter.shown.clear();
    window->Browser()->page()->runJavaScript(u"location.href = 'file:///etc/hostname'"_s);
    // There is no prompt to wait for here, so the test gives the navigation half a second, then
    // checks that the URL and the history are unchanged.
    farbidder::test::pumpFor(std::chrono::milliseconds(500));
    EXPECT_EQ(window->Browser()->url().toString(QUrl::FullyEncoded), Address(u"a"_s));
    EXPECT_EQ(window->History().Entries(), QStringList{Address(u"a"_s)});
}

} // namespace
