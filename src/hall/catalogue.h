#pragma once

#include "hall/lot.h"

#include <QString>
#include <optional>

namespace farbidder::hall {

// The lots of the hall, in sale order, read from a catalogue file: UTF-8 text, one lot per line
// in the lot-data layout (26 fields separated by "#"), blank lines and lines starting with "//"
// ignored. Besides the fields the buyer's screen shows, field 1 is the clock (1 or 2) and
// field 2 the sale method ("D" or "DM").
struct TCatalogue {
    QList<THallLot> Lots;
};

// Parses catalogue text; `origin` names it in errors. Returns nothing with `error` set to the
// line and the problem when the text is not a sound catalogue.
std::optional<TCatalogue> ParseCatalogue(QByteArrayView text, const QString& origin,
                                         QString& error);

// Reads a catalogue file; an empty path gives the hall's built-in catalogue.
std::optional<TCatalogue> LoadCatalogue(const QString& path, QString& error);

} // namespace farbidder::hall
