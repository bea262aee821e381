/*
 * Tests TQmxEncryption, which encrypts with a fixed key in 16-byte blocks, zero-pads the last
 * block and returns Base64; Decrypt reverses this and drops trailing zero bytes.
 */
#include "support/trafficencryption.h"

#include <gtest/gtest.h>

using farbidder::support::TQmxEncryption;

TEST(QmxEncryption, CiphertextLengthFollowsTheBlockCount)
{
    TQmxEncryption aes;
    struct Case {
        qsizetype plainSize;
        qsizetype textSize;
    };
    // Each 16 bytes begun add one block: 200 bytes pad to 13 blocks, 208 bytes, whose Base64 takes
    // ceil(208/3)*4 = 280 characters, while one block takes 24 and two take 44.
    for (const Case c : {Case{1, 24}, Case{15, 24}, Case{16, 24}, Case{17, 44}, Case{32, 44},
                         Case{33, 64}, Case{200, 280}}) {
        EXPECT_EQ(aes.Encrypt(QByteArray(c.plainSize, 'x')).size(), c.textSize) << c.plainSize;
    }
}

TEST(QmxEncryption, EmptyTextIsOneUnencryptedZeroBlock)
{
    TQmxEncryption aes;
    // Even empty input yields one block's worth of Base64, 24 characters.
    EXPECT_EQ(aes.Encrypt({}), QByteArray("AAAAAAAAAAAAAAAAAAAAAA=="));
}

TEST(QmxEncryption, KnownVectorOfTheFixedKey)
{
    // Computed independently: "Li" zero-padded to 16 bytes through openssl enc -aes-128-ecb -nopad,
    // key 04080206010903050802000704060901, then base64.
    TQmxEncryption aes;
    const QByteArray text = aes.Encrypt("Li");
    EXPECT_EQ(text, QByteArray("7uUs17O1HTDOHMC9ygr86w=="));
    EXPECT_EQ(aes.Decrypt(text), QByteArray("Li"));
}

TEST(QmxEncryption, RoundTripKeepsEveryByteButTrailingZeros)
{
    TQmxEncryption aes;
    QByteArray all;
    // Bytes 1 to 255 only, since trailing zeros are not restored.
    for (int b = 1; b < 256; ++b)
        all.append(static_cast<char>(b));
    for (qsizetype n : {1, 15, 16, 17, 31, 32, 33, 255}) {
        const QByteArray plain = all.left(n);
        EXPECT_EQ(aes.Decrypt(aes.Encrypt(plain)), plain) << n;
    }
    // Zeros at the end are lost on the way back.
    EXPECT_EQ(aes.Decrypt(aes.Encrypt(QByteArray("ab\0\0", 4))), QByteArray("ab"));
}

TEST(QmxEncryption, MalformedTextYieldsNothingAndNeverCrashes)
{
    TQmxEncryption aes;
    // Empty text, lengths that are not a multiple of four, characters outside Base64 and a long
    // run of them.
    for (const QByteArray& bad : {QByteArray(), QByteArray("A"), QByteArray("AAA"),
                                  QByteArray("!!!!"), QByteArray("AAAAA"), QByteArray(4000, '*')}) {
        EXPECT_TRUE(aes.Decrypt(bad).isEmpty()) << bad.constData();
    }
    // Valid Base64 that was never ciphertext decrypts to something; only its size is bounded.
    EXPECT_LE(aes.Decrypt("QUJDREVGR0hJSktMTU5PUFFS").size(), 32);
}
