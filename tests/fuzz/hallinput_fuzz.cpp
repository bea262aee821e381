// What the hall reads from outside: its configuration file, a catalogue, a list-page request
// (the query a buyer's browser sends) and an operator's command line. Every reader takes the
// same bytes; each must answer with a value or an error, never crash.
#include "admincommands.h"
#include "catalogue.h"
#include "hallconfig.h"
#include "listpages.h"
#include "listquery.h"

#include <cstdint>

using namespace farbidder::hall;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;

    THallConfig config = DefaultHallConfig();
    if (ReadHallConfig(bytes, QStringLiteral("fuzz.json"), config, error))
        CheckHallConfig(config);

    ParseCatalogue(bytes, QStringLiteral("fuzz.lots"), error);

    TListQuery::Parse(bytes).Page();
    const TListPages pages(QByteArrayLiteral("/lists/list.asp"),
                           [] { return QList<const TAuctionClock*>(); });
    pages.Answer(THttpRequest{QByteArrayLiteral("/lists/list.asp"), bytes.toByteArray()});

    ParseAdminCommand(QString::fromUtf8(bytes), error);
    return 0;
}
