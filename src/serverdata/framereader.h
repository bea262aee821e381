#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

namespace farbidder::serverdata {

// Cuts a TCP byte stream into frame bodies. A length prefix outside the frame limit is an error
// at once, before its body is waited for, so a peer cannot make us buffer more than one
// frame's worth.
class TFrameReader {
public:
    // Feeds bytes and calls onBody for each complete body, in order, until it returns false
    // (its owner stops listening). Returns an error text (empty when all is well); after an
    // error the stream is unusable and the rest is ignored.
    QString Feed(QByteArrayView bytes, const std::function<bool(QByteArrayView body)>& onBody);

    // Bytes of an unfinished frame, prefix included: non-zero when a peer leaves mid-frame.
    qsizetype Pending() const { return buffer_.size(); }
    // The body length of the unfinished frame, or 0 while its prefix is incomplete.
    qsizetype Expected() const { return expected_; }

private:
    QByteArray buffer_;
    qsizetype expected_ = 0;
    QString error_;
};

} // namespace farbidder::serverdata
