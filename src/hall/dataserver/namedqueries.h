#pragma once

#include "serverdata/wiremessages.h"

#include <QByteArrayView>
#include <QList>

namespace farbidder::hall {

// A query the data server runs for a dataset name. Clients send names and parameter values
// only; the SQL is ours and fixed, so no client text ever reaches the database as SQL.
struct TNamedQuery {
    QByteArray Name;
    QByteArray Sql;
    // Parameter names in lower case without "@" or ":"; all are required.
    QList<QByteArray> Params;
    QList<serverdata::TFieldDef> Fields;
};

// The query for a dataset name (any case), or null.
const TNamedQuery* FindNamedQuery(QByteArrayView name);

// A parameter name as a client may send it ("@Buycode", ":buycode", "BUYCODE") in the form the
// named queries use ("buycode").
QByteArray NormalParamName(QByteArrayView name);

} // namespace farbidder::hall
