// What the hall reads from outside: its configuration file, a catalogue, a list-page request
// (the query a buyer's browser sends) and an operator's command line. The first byte chooses the
// reader, which takes the rest; each must answer with a value or an error, never crash.
#include "hall/admincommands.h"
#include "hall/catalogue.h"
#include "hall/hallconfig.h"
#include "hall/listpages.h"
#include "hall/listquery.h"

#include <cstdint>

using namespace farbidder::hall;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QString error;
    switch (data[0] % 4) {
    case 0: {
        THallConfig config = DefaultHallConfig();
        if (ReadHallConfig(bytes, QStringLiteral("fuzz.json"), config, error))
            CheckHallConfig(config);
        break;
    }
    case 1:
        ParseCatalogue(bytes, QStringLiteral("fuzz.lots"), error);
        break;
    case 2: {
        TListQuery::Parse(bytes).Page();
        const TListPages pages(QByteArrayLiteral("/lists/list.asp"),
                               [] { return QList<const TAuctionClock*>(); });
        pages.Answer(THttpRequest{QByteArrayLiteral("/lists/list.asp"), bytes.toByteArray()});
        break;
    }
    default:
        ParseAdminCommand(QString::fromUtf8(bytes), error);
        break;
    }
    return 0;
}
