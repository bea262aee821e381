#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

namespace farbidder::hall {

// A buyer's press as the clock took it in.
struct TPress {
    int Bidder = 0;      // index into the clock's bidders of the lot
    int Step = 0;        // the clock step the press was made at
    int ReactionMs = 0;  // time from that step to the press, as the buyer measured it
    quint64 Arrival = 0; // order in which the presses reached the hall
    bool Holding = true; // still pressed (matters for the upward phase)
    bool All = false;    // pressed with Shift, Ctrl or Alt: takes the whole lot
};

// The fair rule of the hall: the earliest clock step wins (in a falling clock, the highest
// price); among presses at the same step the smallest reaction time; then the first to arrive.
// Empty when there is no press.
std::optional<TPress> ChooseWinner(const QList<TPress>& presses);

} // namespace farbidder::hall
