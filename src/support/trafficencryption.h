#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <memory>

namespace farbidder::support {

// The traffic encryption of every frame exchanged with the central system and the gateway
// engines: AES-128 in ECB mode with the system's fixed key, zero padding, and Base64 text
// without line breaks. The peers use the same key, so it cannot be changed here alone.
//
// Both cipher contexts are created once and reused: setting up a context costs three to four
// times the encryption of a whole status message.
class TQmxEncryption {
public:
    TQmxEncryption();
    ~TQmxEncryption();
    TQmxEncryption(const TQmxEncryption&) = delete;
    TQmxEncryption& operator=(const TQmxEncryption&) = delete;

    // Plain bytes to Base64 text; 1..16 bytes become 24 characters, 17..32 bytes 44, and so on.
    QByteArray Encrypt(QByteArrayView plain);

    // Base64 text back to plain bytes, with the zero padding removed. Text that is not Base64
    // (or shorter than one Base64 group) yields an empty result: the frame is lost either way.
    QByteArray Decrypt(QByteArrayView text);

private:
    struct Contexts;
    std::unique_ptr<Contexts> contexts_;
    QByteArray scratch_;
};

} // namespace farbidder::support
