// The client runs its list pages' program on demand: requests reach one running copy in order, an
// idle copy ends and the next page starts a fresh one, a copy that dies is reported and replaced,
// and the program ends with the client.
#include "client/listpagesprocess.h"
#include "common/eventloop.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>

namespace farbidder::test {
namespace {

using app::TListPageRequest;
using namespace Qt::StringLiterals;

const TListPageRequest kTransactions{
    u"Liste des transactions"_s,
    u"http://127.0.57.1:8080/lists/list.asp?Auction=TAV&BuyCode1=1001&Language=FR"_s, false, 1};
const TListPageRequest kCatalogue{u"Catalogue complet"_s, u"http://127.0.57.1:8080/c"_s, true, 2};

// What the stand-in noted: one line per request read and "end" when its input ended, each with
// the process id of the copy that read it.
struct Note {
    qint64 Pid;
    QByteArray Text;
};

class ListPagesProgram : public ::testing::Test {
protected:
    ListPagesProgram() { qputenv("LIST_STANDIN_FILE", notes_.toLocal8Bit()); }
    ~ListPagesProgram() override
    {
        qunsetenv("LIST_STANDIN_FILE");
        qunsetenv("LIST_STANDIN_IDLE");
    }

    QList<Note> Notes() const
    {
        QList<Note> notes;
        QFile file(notes_);
        if (!file.open(QIODevice::ReadOnly))
            return notes;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype space = line.indexOf(' ');
            if (space > 0)
                notes.append({line.left(space).toLongLong(), line.mid(space + 1)});
        }
        return notes;
    }
    bool WaitForNotes(qsizetype count) const
    {
        return waitUntil([&] { return Notes().size() >= count; });
    }
    static TListPageRequest Read(const Note& note)
    {
        QString error;
        return TListPageRequest::FromLine(note.Text, error)
            .value_or(TListPageRequest{error, {}, false, 0});
    }

    QTemporaryDir dir_;
    QString notes_ = dir_.filePath(u"notes"_s);
    app::TListPagesProcess lists_{QString::fromLocal8Bit(FARBIDDER_LIST_STANDIN)};
};

TEST_F(ListPagesProgram, RequestsReachOneRunningCopyInOrder)
{
    EXPECT_TRUE(lists_.Open(kTransactions));
    EXPECT_TRUE(lists_.Open(kCatalogue));
    ASSERT_TRUE(WaitForNotes(2));
    const QList<Note> notes = Notes();
    EXPECT_EQ(Read(notes[0]), kTransactions);
    EXPECT_EQ(Read(notes[1]), kCatalogue);
    EXPECT_EQ(notes[0].Pid, notes[1].Pid);
}

TEST_F(ListPagesProgram, ACopyIdleAfterAllItWasSentEndsAndTheNextPageStartsAnother)
{
    qputenv("LIST_STANDIN_IDLE", "1");
    ASSERT_TRUE(lists_.Open(kTransactions));
    // Its input is closed once it says it is idle.
    ASSERT_TRUE(WaitForNotes(2));
    EXPECT_EQ(Notes()[1].Text, "end");

    ASSERT_TRUE(lists_.Open(kCatalogue));
    ASSERT_TRUE(WaitForNotes(3));
    const QList<Note> notes = Notes();
    EXPECT_EQ(Read(notes[2]), kCatalogue);
    EXPECT_NE(notes[2].Pid, notes[0].Pid);
}

TEST_F(ListPagesProgram, ACopyThatDiesIsReportedAndTheNextPageStartsAnother)
{
    QStringList failures;
    lists_.OnFailure = [&](const QString& reason) { failures << reason; };
    ASSERT_TRUE(lists_.Open(kTransactions));
    ASSERT_TRUE(WaitForNotes(1));
    const qint64 first = Notes()[0].Pid;
    ::kill(static_cast<pid_t>(first), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return !failures.isEmpty(); }));
    EXPECT_TRUE(failures[0].endsWith(u" crashed"_s)) << failures[0].toStdString();

    ASSERT_TRUE(lists_.Open(kCatalogue));
    ASSERT_TRUE(WaitForNotes(2));
    EXPECT_NE(Notes()[1].Pid, first);
    EXPECT_EQ(Read(Notes()[1]), kCatalogue);
}

TEST_F(ListPagesProgram, TheCopyEndsWithTheClient)
{
    auto lists =
        std::make_unique<app::TListPagesProcess>(QString::fromLocal8Bit(FARBIDDER_LIST_STANDIN));
    ASSERT_TRUE(lists->Open(kTransactions));
    ASSERT_TRUE(WaitForNotes(1));
    lists.reset();
    // Its input closed, it ended on its own, and was waited for.
    ASSERT_EQ(Notes().size(), 2);
    EXPECT_EQ(Notes()[1].Text, "end");
    EXPECT_EQ(::kill(static_cast<pid_t>(Notes()[1].Pid), 0), -1);
}

TEST_F(ListPagesProgram, AProgramThatCannotRunOpensNothing)
{
    QStringList failures;
    app::TListPagesProcess missing(dir_.filePath(u"farbidder-lists"_s));
    missing.OnFailure = [&](const QString& reason) { failures << reason; };
    EXPECT_FALSE(missing.Open(kTransactions));

    // Executable by its mode bits, and still no program: the start fails.
    app::TListPagesProcess folder(dir_.path());
    folder.OnFailure = [&](const QString& reason) { failures << reason; };
    EXPECT_TRUE(folder.Open(kTransactions));
    ASSERT_TRUE(waitUntil([&] { return !failures.isEmpty(); }));
    EXPECT_TRUE(failures[0].contains(u"could not be started"_s)) << failures[0].toStdString();
    EXPECT_EQ(failures.size(), 1);
}

} // namespace
} // namespace farbidder::test
