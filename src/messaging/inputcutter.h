#pragma once

#include "messaging/messagingtypes.h"

#include <QByteArrayView>
#include <QVarLengthArray>

namespace farbidder::messaging {

// Where the first frame of `input` ends (one past its last byte), or -1 when none is complete.
// Plain frames end with the byte after the real ETX, tagged frames with the byte after DLE 0xC6.
qsizetype FrameEnd(TQMXProtocolstructure layout, QByteArrayView input);

// The frames cut from one piece of input. The views point into `input`, which the result owns,
// so they stay valid while the frames are dispatched.
struct CutFrames {
    QByteArray input;
    QVarLengthArray<QByteArrayView, 4> frames;
};

// The most unfinished input one connection keeps while waiting for the rest of a frame; beyond
// it the input is junk or an attack, and is dropped.
constexpr qsizetype kMaxPendingInput = 256 * 1024;

// A datagram (multicast, UDP unicast): every frame it holds. A frame is one datagram and never
// spans two, so what follows the last frame end is dropped rather than kept for the next
// datagram, where it would spoil the next frame, perhaps another sender's.
CutFrames CutDatagram(QByteArrayView data, TQMXProtocolstructure layout);

// The unfinished input of a stream (serial port, TCP line) and how far it has been searched: the
// next search for a frame end resumes there, so the cost of a stream stays linear in its bytes
// however it is split.
struct StreamInput {
    QByteArray bytes;
    // No frame ends before this position.
    qsizetype searched = 0;

    void Clear()
    {
        bytes.clear();
        searched = 0;
    }
};

// The characters read from a serial line, which always carries the tagged layout. A read ends
// anywhere, so input without a frame end (or without its check-sum byte) waits for the next read
// instead of being dropped.
CutFrames CutSerial(StreamInput& pending, QByteArrayView data);

// One line of a TCP stream (cut at CR, the CR not included): every complete frame at once.
// Unfinished input is kept and joined to the next line with the CR that the line split removed,
// so a frame that itself holds a CR byte (even as its check sum) arrives whole.
CutFrames CutTcpLine(StreamInput& pending, QByteArrayView line, TQMXProtocolstructure layout);

// Splits a TCP byte stream into lines at CR. A line longer than the limit is dropped up to its
// CR, so a peer that never sends a CR cannot make us buffer without end.
class LineAssembler {
public:
    explicit LineAssembler(qsizetype maxLine = kMaxPendingInput) : maxLine_(maxLine) {}

    // Feeds bytes; calls onLine for each complete line. Returns false when an overlong line was
    // dropped during this call.
    template <typename OnLine> bool Feed(QByteArrayView bytes, OnLine&& onLine)
    {
        bool ok = true;
        while (!bytes.isEmpty()) {
            const qsizetype cr = bytes.indexOf(wire::CR);
            const QByteArrayView piece = cr < 0 ? bytes : bytes.first(cr);
            if (!discarding_) {
                if (buffer_.size() + piece.size() > maxLine_) {
                    buffer_.clear();
                    discarding_ = true;
                    ok = false;
                } else {
                    buffer_ += piece;
                }
            }
            if (cr < 0)
                break;
            bytes = bytes.sliced(cr + 1);
            if (!discarding_) {
                QByteArray line = std::move(buffer_);
                buffer_ = QByteArray();
                onLine(line);
            }
            discarding_ = false;
        }
        return ok;
    }

    qsizetype Buffered() const { return buffer_.size(); }

private:
    qsizetype maxLine_;
    QByteArray buffer_;
    bool discarding_ = false;
};

} // namespace farbidder::messaging
