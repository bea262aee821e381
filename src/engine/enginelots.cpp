/*
 * Handles gateway messages that carry lot, transaction, clock, bracket, buyer, general-message and
 * real-time logging data. Each handler reads its parts by name with Text, Number and Flag. It
 * keeps what the engine needs later, such as the auction, lot number and lot data, and passes the
 * values to its callback when one is set. Most bodies run inside DiscardingFailures, but the
 * next-lots, bracket and pressing-buyer handlers call their callbacks directly.
 */
#include "engine/clockengine.h"
#include "engine/partaccess.h"

namespace farbidder::engine {

using namespace parts;

// A lot stores its auction and lot number in Params, and a following transaction is reported under
// that stored auction.
void TOmhoogDraaiEngine::HandleLot(const Parts& parts)
{
    DiscardingFailures([&] {
        Params.Auction = Text(parts, "Auction");
        Params.LotNumber = Text(parts, "LotNumber");
        lotData_ = Text(parts, "LotData");
        if (OnOmhoogDraaiLot)
            OnOmhoogDraaiLot(Text(parts, "SenderID"), Params.Auction, Params.LotNumber, lotData_);
    });
}

void TOmhoogDraaiEngine::HandleNextLots(const Parts& parts)
{
    Params.Auction = Text(parts, "Auction");
    nextLotData_ = Text(parts, "NextLotData");
    if (OnOmhoogDraaiNextLots)
        OnOmhoogDraaiNextLots(Text(parts, "SenderID"), Params.Auction, nextLotData_);
}

// The auction comes from Params, as set by the last lot, next-lots, general message or status, and
// not from this message's own Auction part.
void TOmhoogDraaiEngine::HandleTransactie(const Parts& parts)
{
    DiscardingFailures([&] {
        if (OnOmhoogDraaiTransactie)
            OnOmhoogDraaiTransactie(Text(parts, "SenderID"), Params.Auction,
                                    Text(parts, "LotNumber"), Text(parts, "TransData"));
    });
}

// This callback has no SenderID: only the auction and the status flag are passed on.
void TOmhoogDraaiEngine::HandleClockStatus(const Parts& parts)
{
    DiscardingFailures([&] {
        if (OnOmhoogDraaiClockStatus)
            OnOmhoogDraaiClockStatus(Text(parts, "Auction"), Flag(parts, "Status"));
    });
}

// The callback is given fourchettesData_ as SetFourchettesDesPrixData left it, not the raw part
// text.
void TOmhoogDraaiEngine::HandleFourchettes(const Parts& parts)
{
    SetFourchettesDesPrixData(Text(parts, "Fourchettes"));
    if (OnOmhoogDraaiFourchettes)
        OnOmhoogDraaiFourchettes(Text(parts, "SenderID"), Text(parts, "Auction"), fourchettesData_);
}

void TOmhoogDraaiEngine::HandleDrukkendeKopers(const Parts& parts)
{
    if (OnOmhoogDraaiDrukkendeKopers)
        OnOmhoogDraaiDrukkendeKopers(Text(parts, "SenderID"), Text(parts, "Auction"),
                                     Number(parts, "AantalThuiskopers"),
                                     Number(parts, "AantalZaalkopers"), Text(parts, "KoperLijst"));
}

void TOmhoogDraaiEngine::HandleGeneralMessage(const Parts& parts)
{
    DiscardingFailures([&] {
        Params.Auction = Text(parts, "Auction");
        GeneralText = Text(parts, "Text");
        GeneralMsgType = Number(parts, "MsgType");
        GeneralMsgId = Number(parts, "MsgId");
        if (OnOmhoogDraaiGeneralMessage)
            OnOmhoogDraaiGeneralMessage(Text(parts, "SenderID"), Params.Auction, GeneralText,
                                        GeneralMsgType, GeneralMsgId);
    });
}

void TOmhoogDraaiEngine::HandleRealTimeLogging(const Parts& parts)
{
    DiscardingFailures([&] {
        if (OnOmhoogDraaiRealTimeLogging)
            OnOmhoogDraaiRealTimeLogging(Text(parts, "SenderID"), Text(parts, "Auction"),
                                         Text(parts, "ClusterID"), Text(parts, "MsgID"),
                                         Number(parts, "DrukStatus"), Number(parts, "ReleaseTime"),
                                         Flag(parts, "InitieleKoop"), Text(parts, "KoperID"));
    });
}

// The sender and auction parts are not forwarded, because this callback is keyed by cluster and
// IP.
void TOmhoogDraaiEngine::HandleRealTimeStatus(const Parts& parts)
{
    DiscardingFailures([&] {
        if (OnRealTimeLoggingStatus)
            OnRealTimeLoggingStatus(Text(parts, "ClusterID"), Text(parts, "IP"),
                                    Flag(parts, "Status"));
    });
}

} // namespace farbidder::engine
