#pragma once

#include "hall/auctionclock.h"
#include "hall/httpserver.h"
#include "hall/listquery.h"

namespace farbidder::hall {

// The list pages of the hall, made from the live auction state at each request: the complete
// catalogue, the catalogue per species, size, presentation and quality ("ETPQ"), the
// transactions of the asking buyer (BuyCode1, BuyCode2) and the summary of average prices.
// The page is the "url" inside "To"; "Auction" narrows the clocks, "Language" EN gives English
// captions (French otherwise), "title" heads the page. Without a page: an index of the four.
class TListPages {
public:
    using ClockSource = std::function<QList<const TAuctionClock*>()>;

    TListPages(QByteArray path, ClockSource clocks);
    THttpAnswer Answer(const THttpRequest& request) const;

private:
    QByteArray path_;
    ClockSource clocks_;
};

} // namespace farbidder::hall
