/*
 * Encrypts frames with AES-128-ECB, padding them with zero bytes, and encodes the result as
 * Base64. Both cipher contexts are built once per TQmxEncryption and used in place on one scratch
 * buffer. Decrypt works out the size of the block run from the text length alone and removes
 * trailing zero bytes afterwards.
 */
#include "support/trafficencryption.h"

#include <cstring>
#include <openssl/evp.h>
#include <stdexcept>

namespace farbidder::support {

namespace {

constexpr int kBlock = 16;
constexpr unsigned char kKey[kBlock] = {0x04, 0x08, 0x02, 0x06, 0x01, 0x09, 0x03, 0x05,
                                        0x08, 0x02, 0x00, 0x07, 0x04, 0x06, 0x09, 0x01};

qsizetype roundUpToBlock(qsizetype n)
{
    // This gives the smallest multiple of 16 at or above n: 0 stays 0, 16 stays 16, and 17 becomes
    // 32.
    return (n + kBlock - 1) / kBlock * kBlock;
}

struct CipherContext {
    explicit CipherContext(int encrypting)
    {
        // ctx is set by its member initializer before this body runs, so a failed allocation is
        // caught here as a null pointer.
        if (!ctx ||
            EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, kKey, nullptr, encrypting) != 1)
            throw std::runtime_error("AES context could not be set up");
        // OpenSSL's own padding is turned off, so run always gets whole blocks; Encrypt and
        // Decrypt supply the zero padding themselves.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
    }
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;

    // ECB keeps no state between blocks, so whole blocks can be fed forever without a final call.
    void run(unsigned char* data, qsizetype size)
    {
        int written = 0;
        EVP_CipherUpdate(ctx, data, &written, data, static_cast<int>(size));
    }

    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
};

unsigned char* bytes(QByteArray& a)
{
    return reinterpret_cast<unsigned char*>(a.data());
}

} // namespace

struct TQmxEncryption::Contexts {
    CipherContext encrypt{1};
    CipherContext decrypt{0};
};

TQmxEncryption::TQmxEncryption() : contexts_(std::make_unique<Contexts>()) {}

TQmxEncryption::~TQmxEncryption() = default;

QByteArray TQmxEncryption::Encrypt(QByteArrayView plain)
{
    // The tail of the last block is zeroed before the copy. For example, 20 bytes become 32, whose
    // last 12 bytes are zeros.
    const qsizetype size = plain.isEmpty() ? kBlock : roundUpToBlock(plain.size());
    scratch_.resize(size);
    std::memset(scratch_.data(), 0, static_cast<size_t>(size));
    if (!plain.isEmpty()) {
        std::memcpy(scratch_.data(), plain.data(), static_cast<size_t>(plain.size()));
        contexts_->encrypt.run(bytes(scratch_), size);
    }
    // An empty text leaves its one block of zeros unencrypted, as the peers expect.
    QByteArray text(4 * ((size + 2) / 3), Qt::Uninitialized);
    // 16 bytes give 4*6 = 24 characters and 32 bytes give 4*11 = 44.
    EVP_EncodeBlock(bytes(text), bytes(scratch_), static_cast<int>(size));
    return text;
}

QByteArray TQmxEncryption::Decrypt(QByteArrayView text)
{
    const qsizetype m = text.size();
    if (m < 4 || m % 4 != 0)
        return {};
    // The buffer the peers size from the text length; the Base64 padding never fills past it.
    const qsizetype size = roundUpToBlock(m / 4 * 3 - 2);
    // EVP_DecodeBlock writes three bytes per group, padding groups included. For example, 24
    // characters decode to 18 bytes, and size is roundUpToBlock(16) = 16.
    scratch_.resize(m / 4 * 3);
    const int decoded = EVP_DecodeBlock(
        bytes(scratch_), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(m));
    if (decoded < 0)
        return {};

    QByteArray plain(size, '\0');
    std::memcpy(plain.data(), scratch_.constData(),
                static_cast<size_t>(std::min<qsizetype>(decoded, size)));
    contexts_->decrypt.run(bytes(plain), size);

    // Every trailing zero is stripped, so a plain text that really ended in zero bytes comes back
    // without them.
    qsizetype end = plain.size();
    while (end > 0 && plain.at(end - 1) == '\0')
        --end;
    plain.truncate(end);
    return plain;
}

} // namespace farbidder::support
