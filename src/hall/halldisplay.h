#pragma once

#include "hall/eventlog.h"
#include "hall/httpserver.h"
#include "protocol/hallcomponent.h"

#include <QStringList>
#include <array>
#include <memory>

namespace farbidder::hall {

class TJsonFields;

// The hall's displays: the multicast groups of the hall clocks "2201C1" and "2201C2" on the hall
// connection "ZaVuze" (port 8350), where a slave clock repeats the clock it follows.
struct THallDisplayConfig {
    // Empty: that hall clock is not shown.
    QByteArray Clock1Group = QByteArrayLiteral("225.5.105.1");
    QByteArray Clock2Group = QByteArrayLiteral("225.5.105.2");
    // The address of the interface that carries the groups.
    QString Interface = QStringLiteral("127.0.0.1");
    // The live page on the list pages' server.
    QByteArray Page = QByteArrayLiteral("/display");
};

void ReadDisplayConfig(TJsonFields fields, THallDisplayConfig& display);
// Empty when sound.
QString CheckDisplayConfig(const THallDisplayConfig& display);

// What a hall clock shows, from the hall messages it was sent.
struct THallClockView {
    QString Auction;
    QByteArray Lot;
    QByteArray NextLots;
    QString Price;
    QString Buyer;
    int Dots = 0;
    QString Message;
};

// The displays of the hall clocks: they join the hall clocks' groups, decode what a slave clock
// relays and write each message as a readable event ("display 2201C1: price: clock 1, 10.95");
// each keeps what its clock shows for the live page.
class THallDisplay {
public:
    static constexpr qsizetype RecentEvents = 40;

    THallDisplay(const THallDisplayConfig& config, TEventLog& log);
    ~THallDisplay();
    THallDisplay(const THallDisplay&) = delete;
    THallDisplay& operator=(const THallDisplay&) = delete;

    // Joins the groups; a group that cannot be joined costs its display only, with a line in
    // the log.
    void Open();
    void Close();

    // Hall clock 1 or 2.
    const THallClockView& View(int hallClock) const { return views_[ViewIndex(hallClock)]; }
    // The newest events last, at most RecentEvents.
    const QStringList& Recent() const { return recent_; }
    // The live page: both hall clocks and the last events, refreshed every second.
    THttpAnswer Page() const;

private:
    struct Screen {
        QByteArray NetworkId;
        std::unique_ptr<protocol::TViloSqerlo_Local> Component;
    };

    static size_t ViewIndex(int hallClock) { return hallClock == 2 ? 1 : 0; }
    void Wire(int hallClock, protocol::TViloSqerlo_Local& component);
    void Show(int hallClock, const QString& text);

    const THallDisplayConfig& config_;
    TEventLog& log_;
    std::array<THallClockView, 2> views_;
    std::array<Screen, 2> screens_;
    QStringList recent_;
};

} // namespace farbidder::hall
