#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace farbidder::messaging {

// zlib stream (RFC 1950) at level 9, as the peers compress a message text.
QByteArray Compress(QByteArrayView data);

// Inflates a zlib stream; throws EQMXProtocolException for data that is not one, and refuses
// to inflate beyond a bound, so a small hostile frame cannot exhaust memory.
QByteArray Decompress(QByteArrayView data);

} // namespace farbidder::messaging
