#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace farbidder::messaging {

// The manager's own optional scrambling of a message text: a byte-wise stream cipher whose
// 16-bit key register starts at the fixed key 48213 for every message and is fed back with each
// ciphertext byte. It protects nothing; it only has to match the peers byte for byte.
QByteArray Encrypt(QByteArrayView plain);
QByteArray Decrypt(QByteArrayView cipher);

} // namespace farbidder::messaging
