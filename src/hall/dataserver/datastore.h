#pragma once

#include "hall/dataserver/dataseed.h"
#include "serverdata/wiremessages.h"

#include <QString>
#include <optional>

namespace farbidder::hall {

// The answer to one dataset request: a result, or an error code and text for the client.
struct TQueryOutcome {
    std::optional<serverdata::TDatasetResult> Result;
    quint16 ErrorCode = 0;
    QString Error;
};

// The central database of the hall simulator in SQLite: the parameter table "qmxparam", the
// buyers behind the log-in procedure and the buy limits. A new database is filled from the
// seed; an existing one is used as it is.
class TDataStore {
public:
    TDataStore();
    ~TDataStore();
    TDataStore(const TDataStore&) = delete;
    TDataStore& operator=(const TDataStore&) = delete;

    // Opens the database file (":memory:" for one that lives as long as the store), creating
    // and seeding it on first use. Returns false with `error` set when it cannot be used.
    bool Open(const QString& path, const TDataSeed& seed, QString& error);

    // Runs the named query for a dataset name with the client's parameters.
    TQueryOutcome Run(QByteArrayView dataset, const QList<serverdata::TParam>& params) const;

private:
    QString connectionName_;
};

} // namespace farbidder::hall
