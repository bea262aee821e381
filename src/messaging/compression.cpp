/*
 * Compresses text into a zlib stream at the highest level and inflates such streams back, throwing
 * EQMXProtocolException when zlib fails. Inflation runs in fixed 4096-byte rounds and stops once
 * the output passes kMaxInflated.
 */
#include "messaging/compression.h"

#include "messaging/messagingtypes.h"

#include <zlib.h>

namespace farbidder::messaging {

namespace {
// Far above any message of the protocol; a frame that inflates past it is an attack or junk.
constexpr qsizetype kMaxInflated = 4 * 1024 * 1024;
} // namespace

QByteArray Compress(QByteArrayView data)
{
    // compressBound gives the worst-case output size, so one buffer always suffices; compress2
    // then overwrites size with the bytes actually written, which truncate keeps.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw EQMXProtocolException("zlib compression failed");
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

QByteArray Decompress(QByteArrayView data)
{
    // Zero-initialising leaves zalloc, zfree and opaque null, which makes zlib use its default
    // allocator.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        throw EQMXProtocolException("zlib could not be initialised");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());

    QByteArray out;
    int result = Z_OK;
    char chunk[4096];
    // Z_STREAM_END ends the loop with success; any other code, including Z_BUF_ERROR for truncated
    // input, ends it with a throw below.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        // Only the part of the chunk that inflate filled is appended.
        out.append(chunk, static_cast<qsizetype>(sizeof chunk - stream.avail_out));
        if (out.size() > kMaxInflated)
            result = Z_MEM_ERROR;
    }
    // Runs on every path before the throw, so zlib's state is released either way.
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw EQMXProtocolException("data is not a valid zlib stream");
    return out;
}

} // namespace farbidder::messaging
