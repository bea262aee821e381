/*
 * Checks reading a JSON seed file into TDataSeed and seeding a TDataStore from it. The SeedFile
 * fixture writes text into a temporary directory that is removed along with the fixture. One test
 * reads a good file, and another shows that each kind of bad file yields an error naming the key
 * or index at fault. The store is seeded only when its database is first created, and it refuses a
 * seed with a duplicate buyer or a file that is not a database.
 */
#include "hall/dataserver/dataseed.h"
#include "hall/dataserver/datastore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace farbidder::hall {
namespace {

using namespace Qt::Literals::StringLiterals;

class SeedFile : public ::testing::Test {
protected:
    QString Write(const QByteArray& text)
    {
        // Every call truncates and rewrites the same path, so the bad-file loop reuses one file.
        const QString path = dir.filePath(u"seed.json"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The QFile is closed when it leaves scope, before the caller reads the path.
        file.write(text);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(SeedFile, ReadsBuyersAndLimits)
{
    // The buy limit names the same buyCode as the buyer, because a limit must refer to a known
    // buyer.
    const QString path = Write(R"({"listBaseUrl": "http://l/?a=1",
        "buyers": [{"buyCode": "1001", "nameShort": "PECHEUR", "authorized": true,
                    "limitActive": true, "freeCredit": 12.5}],
        "buyLimits": [{"buyCode": "1001", "type": 3, "speciesCode": "SOL",
                       "from": "2024-01-01T00:00:00", "till": "2099-01-01T00:00:00"}]})");
    TDataSeed seed;
    QString error;
    ASSERT_TRUE(LoadSeedFile(path, seed, error)) << error.toStdString();
    EXPECT_EQ(seed.ListBaseUrl, u"http://l/?a=1"_s);
    ASSERT_EQ(seed.Buyers.size(), 1);
    EXPECT_TRUE(seed.Buyers[0].LimitActive);
    EXPECT_DOUBLE_EQ(seed.Buyers[0].FreeCredit, 12.5);
    ASSERT_EQ(seed.BuyLimits.size(), 1);
    EXPECT_EQ(seed.BuyLimits[0].Type, 3);
}

TEST_F(SeedFile, BadFilesNameTheirProblem)
{
    // The cases cover JSON syntax, the top-level type, a required key, element types, a misspelt
    // key (refused rather than ignored), a number check, buyCode length 1 to 6, a duplicate buyer,
    // a limit naming no buyer, and date format.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"{", "not JSON"},
        {"[]", "top level must be an object"},
        {R"({"buyers": []})", "listBaseUrl is missing"},
        {R"({"listBaseUrl": "u", "buyers": [7]})", "buyers[0] must be an object"},
        {R"({"listBaseUrl": "u", "buyers": [{"buyCode": "1", "authorised": true}]})",
         "buyers[0].authorised is not a known key"},
        {R"({"listBaseUrl": "u", "buyers": [{"buyCode": "1", "freeCredit": "lots"}]})",
         "buyers[0].freeCredit must be a number"},
        {R"({"listBaseUrl": "u", "buyers": [{"buyCode": "1234567"}]})", "not 1 to 6 characters"},
        {R"({"listBaseUrl": "u", "buyers": [{"buyCode": "1"}, {"buyCode": "1"}]})",
         "appears twice"},
        {R"({"listBaseUrl": "u", "buyLimits": [{"buyCode": "9", "from": "2024-01-01T00:00:00",
            "till": "2025-01-01T00:00:00"}]})",
         "buyLimits[0].buyCode '9' is not a buyer"},
        {R"({"listBaseUrl": "u", "buyers": [{"buyCode": "1"}], "buyLimits": [{"buyCode": "1",
            "from": "yesterday", "till": "2025-01-01T00:00:00"}]})",
         "buyLimits[0].from must be a date"},
    };
    for (const auto& c : cases) {
        TDataSeed seed;
        QString error;
        EXPECT_FALSE(LoadSeedFile(Write(c.text), seed, error)) << c.text;
        EXPECT_TRUE(error.contains(QLatin1String(c.error)))
            << c.text << ": " << error.toStdString();
    }
    QString error;
    TDataSeed seed;
    // A path that does not exist fails before any parsing.
    EXPECT_FALSE(LoadSeedFile(dir.filePath(u"absent.json"_s), seed, error));
    EXPECT_TRUE(error.contains(u"cannot be read"_s));
}

TEST_F(SeedFile, DatabaseIsSeededOnFirstRunOnly)
{
    // A database file on disk, so it outlives the first store.
    const QString path = dir.filePath(u"hall.sqlite"_s);
    TDataSeed first = DefaultSeed();
    first.ListBaseUrl = u"http://first/"_s;
    TDataSeed second = first;
    second.ListBaseUrl = u"http://second/"_s;
    QString error;
    {
        // The first store lives only in its own block, so it is closed before the second opens the
        // same file.
        TDataStore store;
        ASSERT_TRUE(store.Open(path, first, error)) << error.toStdString();
    }
    TDataStore store;
    // The second open passes a different seed, but the query still returns the first URL: an
    // existing database is not seeded again.
    ASSERT_TRUE(store.Open(path, second, error)) << error.toStdString();
    const TQueryOutcome outcome = store.Run("acdGetLijstUrl", {});
    ASSERT_TRUE(outcome.Result);
    // value(0) yields a default when the result is empty, so an empty result fails the comparison
    // instead of indexing past the end.
    EXPECT_EQ(outcome.Result->Rows.value(0).value(0).AsString(), u"http://first/"_s);
}

TEST_F(SeedFile, StoreRefusesABadSeedOrAFileThatIsNoDatabase)
{
    TDataSeed bad = DefaultSeed();
    // Duplicating the first default buyer should trip the same check the file loader uses.
    bad.Buyers.append(bad.Buyers.first());
    QString error;
    TDataStore store;
    // The seed is refused even for an in-memory database, before any file matters.
    EXPECT_FALSE(store.Open(u":memory:"_s, bad, error));
    EXPECT_TRUE(error.contains(u"appears twice"_s)) << error.toStdString();
    // Written through the fixture, so the path is a plain text file that the store must reject.
    const QString junk = Write("this is no database, only text that is long enough to read....");
    EXPECT_FALSE(store.Open(junk, DefaultSeed(), error));
    // The error has to name the file it could not open.
    EXPECT_TRUE(error.contains(junk)) << error.toStdString();
}

} // namespace
} // namespace farbidder::hall
