#pragma once

#include "hall/eventlog.h"
#include "hall/hallcentral.h"
#include "hall/hallconfig.h"
#include "hall/halldesk.h"
#include "hall/halldisplay.h"
#include "hall/hallfaults.h"
#include "hall/hallgateway.h"
#include "hall/httpserver.h"
#include "hall/listpages.h"

#include <memory>
#include <vector>

namespace farbidder::hall {

class TAdminServer;
class TUinputBoard;
class TDataServer;
class TDataStore;
struct TAdminCommand;

struct THallEnvironment {
    support::TimerFactory Timers;
    support::TimerFactory StepTimers; // the clocks' steps: to the millisecond
    support::SteadyClock Ticks;
    support::Clock Now;

    // Qt's timers (precise ones for the steps) and the system clocks.
    static THallEnvironment System();
};

// The whole auction hall on one machine: the central system, a gateway engine per clock with
// its auction clock and floor buyers, the data server and the list pages, with the admin
// console's commands (also over TCP when the configuration asks) and the faults they set.
// Tests build one in-process with their own configuration and timers.
class THall {
public:
    explicit THall(THallConfig config, THallEnvironment environment = THallEnvironment::System());
    ~THall();
    THall(const THall&) = delete;
    THall& operator=(const THall&) = delete;

    // Opens every server and starts the clocks; false with `error` set (and nothing left open)
    // when something cannot start.
    bool Start(QString& error);
    void Stop();

    // Runs one admin command and returns what it did, or why not; every command reaches the
    // event log.
    QString Execute(const QString& line);
    // The "quit" command.
    std::function<void()> OnQuit;

    TEventLog& Log() { return log_; }
    const THallConfig& Config() const { return config_; }
    THallCentral& Central() { return *central_; }
    TAuctionClock* Clock(int number);
    THallGateway* Gateway(int number);
    const THallFaults& Faults() const { return faults_; }
    // Null before Start.
    const THallDisplay* Display() const { return display_.get(); }
    THallDesk& Desk() { return desk_; }

private:
    struct ClockPlace {
        std::unique_ptr<TFloorBuyers> Floor;
        std::unique_ptr<TAuctionClock> Clock;
        std::unique_ptr<THallGateway> Gateway;
    };

    bool Open(QString& error);
    bool OpenAdmin(QString& error);
    void MakeDeskBoard();
    void DelayLines(TBuyerServer& server);
    void AddClock(const TGatewayConfig& gateway, QList<THallLot> lots);
    QString Run(const TAdminCommand& command);
    QString Status();
    QString SendToBuyers(const QByteArray& target,
                         const std::function<void(const QByteArray&)>& send);
    QString Reopen(int clock);
    QString RepeatClockInformation(const TAdminCommand& command);
    QString ChangeSettings(const TAdminCommand& command);
    QString SetFault(const TAdminCommand& command);
    QString SetGatewayFault(int clock, const QByteArray& fault);
    QString DescribeFaults();
    QString ClearFaults();
    QString Drop(const QByteArray& target);
    TGatewayConfig* GatewayConfig(int clock);

    THallConfig config_;
    THallEnvironment environment_;
    TEventLog log_;
    std::unique_ptr<TDataStore> store_;
    std::unique_ptr<TDataServer> dataServer_;
    std::unique_ptr<THallCentral> central_;
    std::vector<ClockPlace> clocks_;
    std::unique_ptr<TListPages> pages_;
    std::unique_ptr<THttpServer> lists_;
    THallFaults faults_;
    std::unique_ptr<TAdminServer> admin_;
    std::unique_ptr<THallDisplay> display_;
    THallDesk desk_;
    std::unique_ptr<TUinputBoard> deskBoard_;
};

} // namespace farbidder::hall
