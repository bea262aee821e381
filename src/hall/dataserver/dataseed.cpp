/*
 * Builds the seed a new data-server database is filled with: a built-in default, or a JSON file
 * checked in two passes. LoadSeedFile parses the JSON and calls ReadSeed. ReadSeed reads the
 * top-level object and each list element through an ObjectReader. All readers share one error
 * string, so only the first problem, named by its place such as "buyers[2].authorized", is kept.
 * CheckSeed then checks lengths, duplicate buyers, limit references and period order. The caller's
 * seed is replaced only when both passes succeed.
 */
#include "hall/dataserver/dataseed.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace farbidder::hall {

using namespace Qt::Literals::StringLiterals;

namespace {

// These lengths are enforced by CheckSeed, not while reading.
constexpr qsizetype kMaxBuyCode = 6;
constexpr qsizetype kMaxNameShort = 10;

// Reads the members of one JSON object by name and type; the first problem is kept, named by
// its place in the file ("buyers[2].authorized").
class ObjectReader {
public:
    // place names the object in messages and is empty for the top level. error is shared with
    // every other reader of the same file.
    ObjectReader(const QJsonObject& object, QString place, QString& error)
        : object_(object), place_(std::move(place)), error_(error)
    {
    }

    // A missing optional key leaves `out` at its default. A present key of the wrong type records
    // the problem and leaves `out` unchanged.
    void Text(const QString& key, QString& out, bool required = false)
    {
        Typed(key, out, &QJsonValue::isString, u"must be a text"_s, required);
    }
    void Flag(const QString& key, bool& out)
    {
        Typed(key, out, &QJsonValue::isBool, u"must be true or false"_s);
    }
    void Number(const QString& key, double& out)
    {
        Typed(key, out, &QJsonValue::isDouble, u"must be a number"_s);
    }
    void Integer(const QString& key, int& out)
    {
        // JSON numbers arrive as doubles, and reading starts from the current value so a missing
        // key keeps the default. 3.0 gives 3, while 3.5 fails as not whole. A wrong type fails
        // inside Number and leaves `number` equal to `out`, so no second error is added.
        double number = out;
        Number(key, number);
        if (number != static_cast<int>(number))
            Fail(key, u"must be a whole number"_s);
        else
            out = static_cast<int>(number);
    }
    void Time(const QString& key, QDateTime& out)
    {
        QString text;
        // A time is always required, and a missing one is reported by Text.
        Text(key, text, true);
        out = QDateTime::fromString(text, Qt::ISODate);
        // The format check is skipped once any problem is recorded, so a missing key is not also
        // reported as a bad date.
        if (error_.isEmpty() && !out.isValid())
            Fail(key, u"must be a date and time like 2024-01-31T06:00:00"_s);
    }
    QJsonArray Array(const QString& key)
    {
        // A missing list reads as empty. A value of the wrong type is reported, and toArray then
        // returns an empty array as well.
        const QJsonValue value = Member(key, false);
        if (!value.isUndefined() && !value.isArray())
            Fail(key, u"must be a list"_s);
        return value.toArray();
    }
    // Every member must have been asked for: a misspelt key is an error, not a default.
    void NoOthers(const QStringList& known)
    {
        // This runs after the expected keys were asked for, so an unknown key is reported only
        // when the known ones read without problem.
        for (const QString& key : object_.keys())
            if (!known.contains(key))
                Fail(key, u"is not a known key"_s);
    }

private:
    template <typename T>
    void Typed(const QString& key, T& out, bool (QJsonValue::*isType)() const,
               const QString& problem, bool required = false)
    {
        if (const QJsonValue value = Member(key, required); !value.isUndefined()) {
            // Only the three types asked for reach here (string, bool, double), each convertible
            // through the variant to the matching `out`.
            if ((value.*isType)())
                out = qvariant_cast<T>(value.toVariant());
            else
                Fail(key, problem);
        }
    }
    QJsonValue Member(const QString& key, bool required)
    {
        const QJsonValue value = object_.value(key);
        if (value.isUndefined() && required)
            Fail(key, u"is missing"_s);
        return value;
    }
    void Fail(const QString& key, const QString& problem)
    {
        // Only the first problem is kept. At top level the place is empty and no dot is added:
        // "listBaseUrl is missing", against "buyers[0].buyCode is missing".
        if (error_.isEmpty())
            error_ =
                u"%1%2%3 %4"_s.arg(place_, place_.isEmpty() ? QString() : u"."_s, key, problem);
    }

    const QJsonObject& object_;
    QString place_;
    QString& error_;
};

// Reads every object of a list with readOne(reader) -> item, stopping at the first problem.
template <typename Item, typename ReadOne>
QList<Item> ReadList(const QJsonArray& array, const QString& name, QString& error, ReadOne readOne)
{
    QList<Item> items;
    // The loop stops at the first problem from any list. An element that is not an object records
    // its error, is read as an empty object whose reads then add nothing, and its default item is
    // appended before the loop ends.
    for (qsizetype i = 0; i < array.size() && error.isEmpty(); ++i) {
        const QString place = u"%1[%2]"_s.arg(name).arg(i);
        if (!array.at(i).isObject())
            error = u"%1 must be an object"_s.arg(place);
        const QJsonObject object = array.at(i).toObject();
        ObjectReader in(object, place, error);
        items.append(readOne(in));
    }
    return items;
}

void ReadSeed(const QJsonObject& root, TDataSeed& seed, QString& error)
{
    ObjectReader top(root, {}, error);
    top.Text(u"listBaseUrl"_s, seed.ListBaseUrl, true);
    const QJsonArray buyers = top.Array(u"buyers"_s);
    const QJsonArray limits = top.Array(u"buyLimits"_s);
    // Unknown top-level keys are reported before either list is read. Once an error is set,
    // ReadList reads nothing.
    top.NoOthers({u"listBaseUrl"_s, u"buyers"_s, u"buyLimits"_s});
    seed.Buyers = ReadList<TSeedBuyer>(buyers, u"buyers"_s, error, [](ObjectReader& in) {
        TSeedBuyer buyer;
        in.Text(u"buyCode"_s, buyer.BuyCode, true);
        in.Text(u"nameShort"_s, buyer.NameShort);
        in.Flag(u"limitOnSpecies"_s, buyer.LimitOnSpecies);
        in.Flag(u"authorized"_s, buyer.Authorized);
        in.Flag(u"limitActive"_s, buyer.LimitActive);
        in.Number(u"freeCredit"_s, buyer.FreeCredit);
        in.NoOthers({u"buyCode"_s, u"nameShort"_s, u"limitOnSpecies"_s, u"authorized"_s,
                     u"limitActive"_s, u"freeCredit"_s});
        return buyer;
    });
    seed.BuyLimits = ReadList<TSeedBuyLimit>(limits, u"buyLimits"_s, error, [](ObjectReader& in) {
        TSeedBuyLimit limit;
        in.Text(u"buyCode"_s, limit.BuyCode, true);
        in.Integer(u"type"_s, limit.Type);
        in.Text(u"speciesCode"_s, limit.SpeciesCode);
        in.Time(u"from"_s, limit.From);
        in.Time(u"till"_s, limit.Till);
        in.NoOthers({u"buyCode"_s, u"type"_s, u"speciesCode"_s, u"from"_s, u"till"_s});
        return limit;
    });
}

} // namespace

// Four buyers and no buy limits, covering a buyer with rights, one with a credit limit, one not
// authorized, and one limited on species with no free credit.
TDataSeed DefaultSeed()
{
    TDataSeed seed;
    seed.ListBaseUrl = u"http://127.0.0.1:8080/lists/list.asp?Auction=TAV"_s;
    seed.Buyers = {
        {u"1001"_s, u"PECHEUR"_s, false, true, false, 0.0},
        {u"1002"_s, u"MAREYEUR"_s, false, true, true, 2500.0},
        {u"1003"_s, u"BLOQUE"_s, false, false, false, 0.0},
        {u"1004"_s, u"SANSCREDIT"_s, true, true, true, 0.0},
    };
    return seed;
}

QString CheckSeed(const TDataSeed& seed)
{
    QSet<QString> codes;
    for (qsizetype i = 0; i < seed.Buyers.size(); ++i) {
        const TSeedBuyer& buyer = seed.Buyers[i];
        // Lengths count UTF-16 units through size(), so a six-letter code passes and "1234567"
        // does not.
        if (buyer.BuyCode.isEmpty() || buyer.BuyCode.size() > kMaxBuyCode)
            return u"buyers[%1].buyCode '%2' is not 1 to %3 characters long"_s.arg(i)
                .arg(buyer.BuyCode)
                .arg(kMaxBuyCode);
        if (buyer.NameShort.size() > kMaxNameShort)
            return u"buyers[%1].nameShort '%2' is longer than %3 characters"_s.arg(i)
                .arg(buyer.NameShort)
                .arg(kMaxNameShort);
        // Codes are compared exactly, so "A1" and "a1" count as different buyers.
        if (codes.contains(buyer.BuyCode))
            return u"buyers[%1].buyCode '%2' appears twice"_s.arg(i).arg(buyer.BuyCode);
        codes.insert(buyer.BuyCode);
    }
    for (qsizetype i = 0; i < seed.BuyLimits.size(); ++i) {
        const TSeedBuyLimit& limit = seed.BuyLimits[i];
        // Limits are checked only after every buyer is known. A limit may therefore name a buyer
        // listed anywhere in the list.
        if (!codes.contains(limit.BuyCode))
            return u"buyLimits[%1].buyCode '%2' is not a buyer"_s.arg(i).arg(limit.BuyCode);
        // A limit whose Till equals its From is accepted, as a period of zero length.
        if (!limit.From.isValid() || !limit.Till.isValid() || limit.Till < limit.From)
            return u"buyLimits[%1] does not run from a time to a later one"_s.arg(i);
    }
    return {};
}

bool LoadSeedFile(const QString& path, TDataSeed& seed, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = u"seed file %1 cannot be read: %2"_s.arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    QString problem;
    // Reading goes into a fresh seed, so a failed load leaves the caller's seed as it was.
    TDataSeed read;
    // fromJson returns a null document on a syntax error. The offset says where in the file
    // parsing stopped.
    if (document.isNull())
        problem =
            u"not JSON (%1 at offset %2)"_s.arg(parseError.errorString()).arg(parseError.offset);
    else if (!document.isObject())
        problem = u"the top level must be an object"_s;
    else
        ReadSeed(document.object(), read, problem);
    // The semantic checks run only on a seed that was read without problem.
    if (problem.isEmpty())
        problem = CheckSeed(read);
    if (!problem.isEmpty()) {
        error = u"seed file %1: %2"_s.arg(path, problem);
        return false;
    }
    seed = std::move(read);
    return true;
}

} // namespace farbidder::hall
