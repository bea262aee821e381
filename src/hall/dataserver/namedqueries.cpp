/*
 * Holds the fixed table of named queries the data server may run, and the two lookups clients
 * reach it through. A dataset name is matched against the table without regard to case. Client
 * parameter names are brought to the table's lower-case form before they are matched to a query's
 * Params.
 */
#include "hall/dataserver/namedqueries.h"

namespace farbidder::hall {

using serverdata::TFieldType;

namespace {

const QList<TNamedQuery>& Queries()
{
    // A function-local static, built once on the first call and kept until the program ends, so
    // the pointers FindNamedQuery returns into it stay valid.
    static const QList<TNamedQuery> queries = {
        {"SpLoginFarbidder",
         "SELECT buycode, buynameshort, buylimitonspecies, buyauthorized, buylimitactive, "
         "buyfreecredit FROM buyer WHERE buycode = :buycode",
         {"buycode"},
         {{"BuyCode", TFieldType::String},
          {"buynameshort", TFieldType::String},
          {"BuyLimitOnSpecies", TFieldType::Boolean},
          {"BuyAuthorized", TFieldType::Boolean},
          {"BuyLimitActive", TFieldType::Boolean},
          {"BuyFreeCredit", TFieldType::Float}}},
        {"acdGetLijstUrl",
         "SELECT parvalue FROM qmxparam WHERE pargroup = 10 AND parindex = 2",
         {},
         {{"url", TFieldType::String}}},
        {"acdBuylimits",
         "SELECT bulbuycode, bultype, bulspecode FROM buylimit WHERE bulbuycode = :buycode "
         "AND strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime') BETWEEN buldatefrom AND "
         "buldatetill ORDER BY bulspecode LIMIT 5",
         {"buycode"},
         {{"BULBUYCODE", TFieldType::String},
          {"BULTYPE", TFieldType::Integer},
          {"BULSPECODE", TFieldType::String}}},
    };
    return queries;
}

} // namespace

const TNamedQuery* FindNamedQuery(QByteArrayView name)
{
    // A linear scan in table order; the first entry whose name matches in any case is returned, so
    // "SPLOGINFARBIDDER" finds SpLoginFarbidder.
    for (const TNamedQuery& query : Queries())
        if (query.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &query;
    return nullptr;
}

QByteArray NormalParamName(QByteArrayView name)
{
    // Strips at most one leading sign: "@Buycode" gives "buycode", while "@@x" keeps one sign and
    // gives "@x".
    if (name.startsWith('@') || name.startsWith(':'))
        name = name.sliced(1);
    return name.toByteArray().toLower();
}

} // namespace farbidder::hall
