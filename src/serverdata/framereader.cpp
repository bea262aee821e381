/*
 * Buffers incoming bytes and hands each complete frame body to the callback. expected_ keeps a
 * parsed body length across calls until its body has fully arrived, and the first bad length
 * prefix leaves an error that stops all later feeding.
 */
#include "serverdata/framereader.h"

#include "serverdata/codec.h"

namespace farbidder::serverdata {

QString TFrameReader::Feed(QByteArrayView bytes,
                           const std::function<bool(QByteArrayView body)>& onBody)
{
    // The error is sticky: once a prefix was bad, the stream position is unknown.
    if (!error_.isEmpty())
        return error_;
    buffer_.append(bytes);
    qsizetype used = 0;
    while (buffer_.size() - used >= wire::kLengthPrefix) {
        // Zero means the prefix is not parsed yet; BodyLength never yields zero.
        if (expected_ == 0) {
            const auto length = BodyLength(QByteArrayView(buffer_).sliced(used), error_);
            if (!length) {
                buffer_.clear();
                return error_;
            }
            expected_ = *length;
        }
        // With expected_ at 100 and only 60 body bytes buffered, the loop stops and the length is
        // kept for the next Feed.
        if (buffer_.size() - used - wire::kLengthPrefix < expected_)
            break;
        const QByteArray body = buffer_.sliced(used + wire::kLengthPrefix, expected_);
        used += wire::kLengthPrefix + expected_;
        expected_ = 0;
        if (!onBody(body))
            break;
    }
    // Consumed frames are removed in one step. When onBody stopped the loop, the unread frames
    // stay in the buffer.
    buffer_.remove(0, used);
    return {};
}

} // namespace farbidder::serverdata
