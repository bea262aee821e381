#pragma once

#include "hall/hall.h"

#include <functional>

namespace farbidder::test {

// One line of a hall catalogue file: sole of "Ar Mor", 3 boxes, 30 kg, from 11.00 down to the
// minimum (in cents), species code SOL.
QByteArray CatalogueLine(int clock, const char* method, int lot, int minimum);

// Clock 1 offers each sale method twice, so that a lot that starts while a buyer logs in comes
// round again, then twelve lots in "D"; clock 2 has two lots in "D".
QByteArray QuickCatalogue();
// Writes it as lots.txt into the folder; the file's path, or empty when it cannot be written.
QString WriteQuickCatalogue(const QString& folder);

// A hall whose lots go by in a second or two: short pauses, press window and dots, at most 20
// upward steps, no floor buyers, the lots of the catalogue file. Every server listens on its
// own address(n): 0 central system, 1 and 2 the gateways, 3 data server, 4 list pages.
hall::THallConfig QuickHallConfig(const std::function<QString(int n)>& address,
                                  const QString& catalogue);

} // namespace farbidder::test
