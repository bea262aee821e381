// Lines from a descriptor arrive whole however the writes cut them; a line beyond the bound is
// dropped whole and said once; the end of the input is said; a handler that runs the event loop
// (a message box) sees every line once, in order.
#include "common/eventloop.h"
#include "support/inputlines.h"

#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <utility>

namespace farbidder::test {
namespace {

TEST(InputLines, LinesArriveWholeHoweverTheWritesCutThemAndTheEndIsSaid)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    support::TInputLines input(ends[0]);
    QList<QByteArray> lines;
    QStringList errors;
    bool ended = false;
    input.OnLine = [&](const QByteArray& line) { lines << line; };
    input.OnError = [&](const QString& problem) { errors << problem; };
    input.OnEnd = [&] { ended = true; };

    ASSERT_EQ(::write(ends[1], "first\nsec", 9), 9);
    ASSERT_TRUE(waitUntil([&] { return lines.size() == 1; }));
    ASSERT_EQ(::write(ends[1], "ond\n\nthird\n", 11), 11);
    ASSERT_TRUE(waitUntil([&] { return lines.size() == 4; }));
    EXPECT_EQ(lines, (QList<QByteArray>{"first", "second", "", "third"}));

    // A line beyond the bound is dropped whole, once said, and the next one is read. The pipe
    // holds less than the line: written as the reader on this thread takes it.
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const QByteArray huge(support::TInputLines::DefaultMaxLine + 100, 'x');
    for (qsizetype at = 0; at < huge.size();) {
        const ssize_t wrote = ::write(ends[1], huge.constData() + at, huge.size() - at);
        ASSERT_TRUE(wrote > 0 || errno == EAGAIN);
        at += std::max<ssize_t>(wrote, 0);
        pumpFor(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(::write(ends[1], "tail\nnext\n", 10), 10);
    ASSERT_TRUE(waitUntil([&] { return lines.size() == 5; }));
    EXPECT_EQ(lines.last(), "next");
    EXPECT_EQ(errors.size(), 1);

    ::close(ends[1]);
    EXPECT_TRUE(waitUntil([&] { return ended; }));
    ::close(ends[0]);
}

// The list pages' program shows a box while it handles a request; the box's loop reads on. Each
// line must still reach the handler exactly once, or the program counts more requests than the
// client sent and is never ended.
TEST(InputLines, AHandlerThatRunsTheEventLoopSeesEveryLineOnceInOrder)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    support::TInputLines input(ends[0]);
    QList<QByteArray> lines;
    bool boxShown = false;
    input.OnLine = [&](const QByteArray& line) {
        lines << line;
        if (!std::exchange(boxShown, true)) {
            EXPECT_EQ(::write(ends[1], "third\n", 6), 6);
            pumpFor(std::chrono::milliseconds(50));
        }
    };

    ASSERT_EQ(::write(ends[1], "first\nsecond\n", 13), 13);
    ASSERT_TRUE(waitUntil([&] { return lines.size() >= 3; }));
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(lines, (QList<QByteArray>{"first", "second", "third"}));
    ::close(ends[1]);
    ::close(ends[0]);
}

} // namespace
} // namespace farbidder::test
