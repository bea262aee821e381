#pragma once

#include "support/helpversion.h"

#include <QString>
#include <QStringList>

namespace farbidder::support {
class TRegInst;
}

namespace farbidder::app {

// Takes the program's arguments (after the program name) into the run's settings. Every
// argument counts in upper case: the word "SLAVE" makes the client a slave clock; "CLUSTERID=",
// "AUCTIONCODE=", "PASSWORD=" and "ASTAIP=" give the buyer's network id for this run, the auction
// code, the log-in password and the data server's address in slave mode. Anything else is left
// to whoever reads it (the diagnostic log's "QMXLOG", the engine's "RAW").
void ApplyCommandLine(const QStringList& arguments, support::TRegInst& settings);

// What `farbidder --help` tells: the arguments above, one line each, and --practice.
support::TProgramHelp ClientHelp();

// The application's title: "CADRAN ESCLAVE" for a slave clock, else "FARBIDDER".
QString ApplicationTitle(const support::TRegInst& settings);

} // namespace farbidder::app
