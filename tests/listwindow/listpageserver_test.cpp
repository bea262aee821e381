// The list pages' program: every request line opens a page in a window of its own, a line that is
// not a request opens nothing and says why, and closing the last page reports the requests read.
#include "listwindow/webwindow.h"
#include "client/listpagerequest.h"
#include "listwindow/listpageserver.h"
#include "common/eventloop.h"
#include "common/scriptedprompter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace farbidder::test {
namespace {

using app::TListPageRequest;
using namespace Qt::StringLiterals;

class ListPageServer : public ::testing::Test {
protected:
    ListPageServer()
    {
        server.OnIdle = [this](int requests) { idle << requests; };
        server.OnError = [this](const QString& reason) { errors << reason; };
    }
    QString Page(const QString& name) const
    {
        return QUrl::fromLocalFile(pages.filePath(name + u".html"_s)).toString();
    }
    static void Close(app::TfrmWeb* window)
    {
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir pages;
    ScriptedPrompter prompter;
    app::TListPageServer server{prompter};
    QList<int> idle;
    QStringList errors;
};

TEST_F(ListPageServer, EachRequestOpensAWindowAndClosingTheLastSaysHowManyWereRead)
{
    server.Take(TListPageRequest{u"Liste des transactions"_s, Page(u"a"_s), false, 1}.ToLine());
    server.Take(TListPageRequest{u"Catalogue complet"_s, Page(u"b"_s), true, 2}.ToLine());
    const QList<app::TfrmWeb*> windows = server.Windows();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0]->windowTitle(), u"Liste des transactions"_s);
    EXPECT_EQ(windows[1]->windowTitle(), u"Catalogue complet"_s);
    const auto* address = windows[0]->findChild<QComboBox*>(u"URLs"_s);
    EXPECT_FALSE(address->isEnabled());
    EXPECT_TRUE(windows[1]->findChild<QComboBox*>(u"URLs"_s)->isEnabled());
    EXPECT_TRUE(waitUntil([&] { return address->currentText() == Page(u"a"_s); }));

    Close(windows[0]);
    EXPECT_TRUE(idle.isEmpty());
    Close(windows[1]);
    EXPECT_EQ(idle, QList<int>{2});
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ListPageServer, ALineThatIsNotARequestOpensNothingAndSaysWhy)
{
    const QByteArray lines[] = {
        "",
        "Liste des transactions",
        "[1, 2]",
        R"({"title": "T", "address": "http://x/"})",
        R"({"title": "T", "address": "http://x/", "addressBox": "no", "language": 1})",
        R"({"title": 7, "address": "http://x/", "addressBox": false, "language": 1})",
    };
    int read = 0;
    for (const QByteArray& line : lines) {
        server.Take(line);
        ++read;
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(errors.size(), read);
        // Nothing is open, so the client may end the program.
        EXPECT_EQ(idle.size(), read);
        EXPECT_EQ(idle.value(read - 1), read);
    }
    // A line dropped for its length counts as read too.
    server.TakeUnreadable(u"too long"_s);
    ++read;
    EXPECT_EQ(idle.value(read - 1), read);
    EXPECT_TRUE(server.Windows().isEmpty());

    // With a page open, a bad line changes nothing for it.
    server.Take(TListPageRequest{u"T"_s, Page(u"a"_s), false, 1}.ToLine());
    server.Take("{");
    EXPECT_EQ(server.Windows().size(), 1);
    EXPECT_EQ(idle.size(), read);
}

} // namespace
} // namespace farbidder::test
