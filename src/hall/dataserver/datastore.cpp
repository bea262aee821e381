/*
 * Keeps the data server's database in SQLite through Qt SQL and answers named queries from it.
 * Each store has its own connection name. Open either uses a database already at the schema
 * version or builds a new one from a checked seed in a single transaction. Run looks up a named
 * query, binds the client's parameters by their normalised names, requires every declared one, and
 * converts each row to typed field values in the order of the query's fields. Run uses the
 * connection that Open opened.
 */
#include "hall/dataserver/datastore.h"

#include "hall/dataserver/namedqueries.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace farbidder::hall {

using namespace Qt::Literals::StringLiterals;
using serverdata::TFieldType;
using serverdata::TFieldValue;

namespace {

// Stored in SQLite's user_version. A new, empty database file reports 0.
constexpr int kSchemaVersion = 1;

// Run in this order inside the seeding transaction, before any row is inserted.
const char* const kSchema[] = {
    "CREATE TABLE qmxparam (pargroup INTEGER NOT NULL, parindex INTEGER NOT NULL, "
    "parvalue TEXT, PRIMARY KEY (pargroup, parindex))",
    "CREATE TABLE buyer (buycode TEXT PRIMARY KEY, buynameshort TEXT NOT NULL, "
    "buylimitonspecies INTEGER NOT NULL, buyauthorized INTEGER NOT NULL, "
    "buylimitactive INTEGER NOT NULL, buyfreecredit REAL NOT NULL)",
    "CREATE TABLE buylimit (bulbuycode TEXT NOT NULL REFERENCES buyer(buycode), "
    "bultype INTEGER NOT NULL, bulspecode TEXT NOT NULL, buldatefrom TEXT NOT NULL, "
    "buldatetill TEXT NOT NULL)",
};

QString Iso(const QDateTime& time)
{
    // Local date and time at whole-second precision without a zone. Milliseconds are dropped.
    return time.toString(u"yyyy-MM-ddTHH:mm:ss"_s);
}

// Runs one statement with positional values; false with `error` set when it fails.
bool Exec(QSqlDatabase& db, const QString& sql, const QVariantList& values, QString& error)
{
    QSqlQuery query(db);
    if (!query.prepare(sql)) {
        error = query.lastError().text();
        return false;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        error = query.lastError().text();
        return false;
    }
    return true;
}

bool Seed(QSqlDatabase& db, const TDataSeed& seed, QString& error)
{
    // Stops at the first failing statement. The caller then rolls back the whole transaction.
    for (const char* statement : kSchema)
        if (!Exec(db, QString::fromLatin1(statement), {}, error))
            return false;
    if (!Exec(db, u"INSERT INTO qmxparam VALUES (10, 2, ?)"_s, {seed.ListBaseUrl}, error))
        return false;
    for (const TSeedBuyer& b : seed.Buyers)
        if (!Exec(db, u"INSERT INTO buyer VALUES (?, ?, ?, ?, ?, ?)"_s,
                  {b.BuyCode, b.NameShort, int(b.LimitOnSpecies), int(b.Authorized),
                   int(b.LimitActive), b.FreeCredit},
                  error))
            return false;
    for (const TSeedBuyLimit& l : seed.BuyLimits)
        if (!Exec(db, u"INSERT INTO buylimit VALUES (?, ?, ?, ?, ?)"_s,
                  {l.BuyCode, l.Type, l.SpeciesCode, Iso(l.From), Iso(l.Till)}, error))
            return false;
    // The version is written last. A database whose seeding failed and was rolled back still
    // reports 0, so the next Open tries again.
    return Exec(db, u"PRAGMA user_version = %1"_s.arg(kSchemaVersion), {}, error);
}

TFieldValue ToField(const QVariant& value, TFieldType type)
{
    // A NULL column becomes an empty field value, whatever its declared type.
    if (value.isNull())
        return {};
    switch (type) {
    case TFieldType::Integer:
        return TFieldValue::FromInteger(value.toLongLong());
    case TFieldType::Boolean:
        // Any non-zero integer reads as true.
        return TFieldValue::FromBoolean(value.toLongLong() != 0);
    case TFieldType::Float:
        return TFieldValue::FromFloat(value.toDouble());
    default:
        // Text and every other type are sent as Latin-1 bytes.
        return TFieldValue::FromString(value.toString().toLatin1());
    }
}

TQueryOutcome Refuse(quint16 code, const QString& text)
{
    return {std::nullopt, code, text};
}

} // namespace

TDataStore::TDataStore()
{
    // A process-wide counter gives every store its own Qt connection name, so two stores never
    // share a connection. The first store gets the suffix 1.
    static std::atomic<int> counter{0};
    connectionName_ = u"farbidder-dataserver-%1"_s.arg(++counter);
}

TDataStore::~TDataStore()
{
    // The connection is closed and removed only if Open ever added it.
    if (QSqlDatabase::contains(connectionName_)) {
        QSqlDatabase::database(connectionName_, false).close();
        QSqlDatabase::removeDatabase(connectionName_);
    }
}

bool TDataStore::Open(const QString& path, const TDataSeed& seed, QString& error)
{
    // A second Open on the same store reuses its connection, closed first so it can be pointed at
    // the new path.
    QSqlDatabase db = QSqlDatabase::contains(connectionName_)
                          ? QSqlDatabase::database(connectionName_, false)
                          : QSqlDatabase::addDatabase(u"QSQLITE"_s, connectionName_);
    db.close();
    db.setDatabaseName(path);
    // Every failure closes the database, so a failed Open leaves nothing open.
    const auto fail = [&](const QString& problem) {
        error = u"database %1: %2"_s.arg(path, problem);
        db.close();
        return false;
    };
    if (!db.open())
        return fail(db.lastError().text());
    QSqlQuery version(u"PRAGMA user_version"_s, db);
    if (!version.next())
        return fail(version.lastError().text());
    // A database at version 0 is new and still empty.
    const int found = version.value(0).toInt();
    version.finish();
    // An existing database at this version is used as it is, and the seed is ignored.
    if (found == kSchemaVersion)
        return true;
    // Any other version is refused rather than altered.
    if (found != 0)
        return fail(u"schema version %1 is not %2"_s.arg(found).arg(kSchemaVersion));
    // The seed is checked before anything is written.
    if (const QString problem = CheckSeed(seed); !problem.isEmpty())
        return fail(u"bad seed: %1"_s.arg(problem));
    QString problem;
    if (!db.transaction() || !Seed(db, seed, problem) || !db.commit()) {
        db.rollback();
        // Seed's own message takes priority. Without one, the failure came from starting or
        // committing the transaction, and the database's last error is reported.
        return fail(
            u"could not be created: %1"_s.arg(problem.isEmpty() ? db.lastError().text() : problem));
    }
    return true;
}

TQueryOutcome TDataStore::Run(QByteArrayView dataset, const QList<serverdata::TParam>& params) const
{
    namespace code = serverdata::errorcode;
    const QString name = QString::fromLatin1(dataset);
    const TNamedQuery* named = FindNamedQuery(dataset);
    if (!named)
        return Refuse(code::UnknownDataset, u"dataset %1 is not known to this server"_s.arg(name));
    // The connection is looked up without opening it. This relies on Open having succeeded.
    QSqlQuery query(QSqlDatabase::database(connectionName_, false));
    if (!query.prepare(QString::fromLatin1(named->Sql)))
        return Refuse(code::QueryFailed,
                      u"dataset %1 failed: %2"_s.arg(name, query.lastError().text()));
    // Starts with every declared parameter, and each one the client supplies is struck off. A
    // parameter supplied twice is simply bound again.
    QList<QByteArray> missing = named->Params;
    for (const serverdata::TParam& param : params) {
        const QByteArray normal = NormalParamName(param.Name);
        if (!named->Params.contains(normal))
            return Refuse(code::BadParameter, u"%1 is not a parameter of dataset %2"_s.arg(
                                                  QString::fromLatin1(param.Name), name));
        // Every value is bound as text, whatever its wire type.
        query.bindValue(u":"_s + QString::fromLatin1(normal), param.Value.AsString());
        missing.removeAll(normal);
    }
    // Only the first missing parameter is named.
    if (!missing.isEmpty())
        return Refuse(code::BadParameter, u"parameter %1 of dataset %2 is missing"_s.arg(
                                              QString::fromLatin1(missing.first()), name));
    if (!query.exec())
        return Refuse(code::QueryFailed,
                      u"dataset %1 failed: %2"_s.arg(name, query.lastError().text()));
    serverdata::TDatasetResult result;
    result.Fields = named->Fields;
    while (query.next()) {
        serverdata::TRow row;
        // Columns are read by position in the order of the named query's fields. With three
        // fields, columns 0 to 2 are read and any further ones are ignored.
        for (int i = 0; i < named->Fields.size(); ++i)
            row.append(ToField(query.value(i), named->Fields[i].Type));
        result.Rows.append(std::move(row));
    }
    // Error code 0 together with a result marks success.
    return {std::move(result), 0, {}};
}

} // namespace farbidder::hall
