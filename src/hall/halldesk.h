#pragma once

#include "hall/eventlog.h"

#include <QSet>
#include <QString>
#include <functional>

namespace farbidder::hall {

class TJsonFields;

struct THallDeskConfig {
    // The buttons of the hall buyers' board, numbered from 1.
    int Buttons = 48;
    // "uinput": the desk makes its own board, a virtual input device of the kernel, that a slave
    // clock on this machine reads; empty: a board is attached in-process.
    QString Device;
};

void ReadDeskConfig(TJsonFields fields, THallDeskConfig& desk);
// Empty when sound.
QString CheckDeskConfig(const THallDeskConfig& desk);

// The hall buyers' desk: the push buttons of the board a slave clock reads, pressed and let go
// by admin commands ("desk press 3"). The board itself belongs to the slave clock; whoever runs
// the slave attaches it (a test gives the simulated board's Press and Release).
class THallDesk {
public:
    // A button (from 1) goes down or up on the board.
    using Board = std::function<void(int button, bool down)>;

    THallDesk(const THallDeskConfig& config, TEventLog& log);

    // No board: the commands are refused.
    void Attach(Board board);

    // The admin commands' results.
    QString Press(int button);
    QString Release(int button);
    QString ReleaseAll();
    const QSet<int>& Held() const { return held_; }

private:
    QString Refusal(int button) const;
    QString Set(int button, bool down);

    const THallDeskConfig& config_;
    TEventLog& log_;
    Board board_;
    QSet<int> held_;
};

} // namespace farbidder::hall
