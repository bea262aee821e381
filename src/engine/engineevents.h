/*
 * Callback types the clock engine raises towards its owner: clock mode, price, speed, step,
 * currency, lot and direction changes derived from gateway statuses, button-state reports, and
 * relays of the gateway's lot, transaction, block, bracket, buyer, general and real-time logging
 * messages. The engine holds these as optional std::function members, and its handlers test a
 * member before calling it, so leaving one unset only silences that event. Relayed messages pass
 * the gateway's SenderID first, while status-derived events start with the auction. Prices are
 * plain ints, paired with a separate decimals count where one is given, and TOnWinnaar's release
 * time is 0 when it comes from a status.
 */
#pragma once

#include "engine/enginetypes.h"

#include <functional>

namespace farbidder::engine {

// A declaration is enough here: TOnInternalKlokStap only takes the engine by reference, and
// ClockStep passes *this to it on each unmuted step.
class TOmhoogDraaiEngine;

using TOnOmhoogDraaiStatus =
    std::function<void(const QByteArray& SenderID, const TAuctionParameters& Status)>;
using TOnKlokMode = std::function<void(const QByteArray& Auction, TKlokStatus KlokMode)>;
using TOnSalesTypeChange =
    std::function<void(const QByteArray& Auction, const QByteArray& SalesType)>;
using TOnKlokSpeedChange = std::function<void(const QByteArray& Auction, int ClockSpeed)>;
using TOnKlokStepSizeChange = std::function<void(const QByteArray& Auction, int StepSize)>;
using TOnCurrencyChange = std::function<void(const QByteArray& Auction, int Currency)>;
using TOnPriceChange = std::function<void(const QByteArray& Auction, int Price, int PriceDecimals)>;
using TOnKlokStart =
    std::function<void(const QByteArray& Auction, const QByteArray& LotNumber, int StartPrijs)>;
using TOnKlokStop =
    std::function<void(const QByteArray& Auction, const QByteArray& LotNumber, int StopPrijs)>;
using TOnLotChanged = std::function<void(const QByteArray& Auction, const QByteArray& LotNumber)>;
using TOnDirectionChange = std::function<void(
    const QByteArray& Auction, const QByteArray& LotNumber, TSpinDirection Direction, int Prijs)>;
using TOnWinnaar = std::function<void(const QByteArray& Auction, const QByteArray& LotNumber,
                                      const QByteArray& ClusterID, const QByteArray& Buyer,
                                      int Prijs, int Afnameaantal, int ReleaseTijd)>;
using TOnWaitForPress = std::function<void(const QByteArray& Auction, const QByteArray& LotNumber,
                                           int BolNr, int Price)>;
using TOnBolIndicatie = std::function<void(TBolIdentificatie Indicatie)>;
using TOnInternalKlokStap = std::function<void(TOmhoogDraaiEngine& Sender)>;
using TOnDrukKnopStatus =
    std::function<void(TDrukKnopState DrukKnopState, int Prijs, int ReleaseTime)>;
using TOnOmhoogdraaiWinnaar = std::function<void(
    const QByteArray& SenderID, const QByteArray& Auction, const QByteArray& LotNumber,
    const QByteArray& Clusterid, const QByteArray& Buyer, int Prijs, int Afnameaantal)>;
using TOnOmhoogDraaiBlockStatus =
    std::function<void(const QByteArray& SenderID, const QByteArray& Auction, int BlockStatus,
                       const QByteArray& KoperID)>;
using TOnOmhoogDraaiLot =
    std::function<void(const QByteArray& SenderID, const QByteArray& Auction,
                       const QByteArray& LotNumber, const QByteArray& LotData)>;
using TOnOmhoogDraaiNextLots = std::function<void(
    const QByteArray& SenderID, const QByteArray& Auction, const QByteArray& NextLotData)>;
using TOnOmhoogDraaiTransactie =
    std::function<void(const QByteArray& SenderID, const QByteArray& Auction,
                       const QByteArray& LotNumber, const QByteArray& TransactieData)>;
using TOnOmhoogDraaiClockStatus = std::function<void(const QByteArray& Auction, bool Status)>;
using TOnOmhoogDraaiFourchettesDesPrix = std::function<void(
    const QByteArray& SenderID, const QByteArray& Auction, const QByteArray& Fourchettes)>;
using TOnOmhoogdraaiDrukkendeKopers =
    std::function<void(const QByteArray& SenderID, const QByteArray& Auction, int AantalThuiskopers,
                       int AantalZaalkopers, const QByteArray& KoperLijst)>;
using TOnOmhoogDraaiGeneralMessage =
    std::function<void(const QByteArray& SenderID, const QByteArray& Auction,
                       const QByteArray& Text, int MsgType, int MsgId)>;
using TOnOmhoogDraaiRealTimeLogging =
    std::function<void(const QByteArray& SenderID, const QByteArray& Auction,
                       const QByteArray& ClusterID, const QByteArray& MsgID, int DrukStatus,
                       int ReleaseTime, bool InitieleKoop, const QByteArray& KoperID)>;
using TOnRealTimeLoggingStatus =
    std::function<void(const QByteArray& ClusterID, const QByteArray& IP, bool Status)>;

} // namespace farbidder::engine
