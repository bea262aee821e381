/*
 * Checks TWebHistory against sequences of addresses passed to Navigating, using a fresh history
 * for each case. A visit to an address already in the list moves the index there, while a new
 * address drops everything after the index and is appended.
 */
#include "listwindow/webhistory.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using farbidder::app::TWebHistory;

namespace {

TEST(WebHistory, FollowsTheAddressesTheBrowserGoesTo)
{
    struct Case {
        const char* name;
        QStringList visits;
        QStringList entries;
        qsizetype index;
        bool back;
        bool forward;
    };
    const QString a = u"http://h/a"_s, b = u"http://h/b"_s, c = u"http://h/c"_s,
                  d = u"http://h/d"_s;
    // In the case {a,b,c,b,d}, b matches entry 1, so the index becomes 1; d is new, so c is
    // dropped and d appended, giving {a,b,d} at index 2.
    const Case cases[] = {
        {"nothing yet", {}, {}, -1, false, false},
        {"one page", {a}, {a}, 0, false, false},
        {"pages in a row", {a, b, c}, {a, b, c}, 2, true, false},
        {"back goes to a known address", {a, b, c, b}, {a, b, c}, 1, true, true},
        {"back to the first", {a, b, c, b, a}, {a, b, c}, 0, false, true},
        {"forward again", {a, b, c, b, a, b}, {a, b, c}, 1, true, true},
        {"a new page drops what lay ahead and keeps the page it came from",
         {a, b, c, b, d},
         {a, b, d},
         2,
         true,
         false},
        {"a new page from the first", {a, b, c, a, d}, {a, d}, 1, true, false},
        {"a link to a known address moves there", {a, b, c, a}, {a, b, c}, 0, false, true},
        {"reloading the page on show changes nothing", {a, b, b}, {a, b}, 1, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TWebHistory history;
        for (const QString& visit : k.visits)
            history.Navigating(visit);
        EXPECT_EQ(history.Entries(), k.entries);
        EXPECT_EQ(history.Index(), k.index);
        EXPECT_EQ(history.CanGoBack(), k.back);
        EXPECT_EQ(history.CanGoForward(), k.forward);
        // The back address is the entry before the index, and a null QString when going back is
        // not possible; the forward address works the same way with the entry after.
        EXPECT_EQ(history.BackAddress(), k.back ? k.entries[k.index - 1] : QString());
        EXPECT_EQ(history.ForwardAddress(), k.forward ? k.entries[k.index + 1] : QString());
    }
}

} // namespace
