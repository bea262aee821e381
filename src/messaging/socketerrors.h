#pragma once

#include <QAbstractSocket>
#include <QByteArray>

namespace farbidder::messaging {

// Peers and operators know socket failures by the numbers and texts of the original socket
// layer; Qt's errors are mapped onto those. 0 = an error that is not reported (a peer's orderly
// close, proxy errors).
int SocketErrorCode(QAbstractSocket::SocketError error);

// The text of a code (with its leading blank), or empty for a code that is not reported.
QByteArray SocketErrorText(int code);

} // namespace farbidder::messaging
