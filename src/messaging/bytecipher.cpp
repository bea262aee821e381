/*
 * Both directions run the same key schedule: each byte is XORed with the high byte of a 16-bit
 * register, which NextKey then advances from the ciphertext byte, the one Encrypt has just
 * produced and Decrypt has just read, so Decrypt(Encrypt(x)) gives x back.
 */
#include "messaging/bytecipher.h"

namespace farbidder::messaging {

namespace {

constexpr quint16 kStartKey = 48213;

quint16 NextKey(quint16 key, quint8 cipherByte)
{
    return static_cast<quint16>((static_cast<quint32>(key + cipherByte) * 40569u + 66925u) &
                                0xFFFFu);
}

} // namespace

QByteArray Encrypt(QByteArrayView plain)
{
    QByteArray out(plain.size(), Qt::Uninitialized);
    quint16 key = kStartKey;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const auto c = static_cast<quint8>(static_cast<quint8>(plain[i]) ^ (key >> 8));
        out[i] = static_cast<char>(c);
        key = NextKey(key, c);
    }
    return out;
}

QByteArray Decrypt(QByteArrayView cipher)
{
    QByteArray out(cipher.size(), Qt::Uninitialized);
    quint16 key = kStartKey;
    for (qsizetype i = 0; i < cipher.size(); ++i) {
        const auto c = static_cast<quint8>(cipher[i]);
        out[i] = static_cast<char>(c ^ (key >> 8));
        key = NextKey(key, c);
    }
    return out;
}

} // namespace farbidder::messaging
