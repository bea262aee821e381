#include "messaging/inputcutter.h"

#include "messaging/frames.h"

namespace farbidder::messaging {

namespace {

constexpr char kFrameEndTag[] = {wire::DLE, tag::CheckSum};
const QByteArrayView kFrameEnd(kFrameEndTag, 2);

// Where the next frame of a stream ends, searching from `from`; -1 when the input holds no whole
// frame yet, with `from` moved to where the next search may resume. A plain frame's check-sum byte
// is not read, so its frame is taken at the ETX; a tagged frame waits for its check-sum byte.
qsizetype StreamFrameEnd(TQMXProtocolstructure layout, QByteArrayView input, qsizetype& from)
{
    if (layout == TQMXProtocolstructure::psMarvo) {
        const qsizetype etx = GetRealPos(input, from);
        if (etx < 0) {
            // An escaped ETX stays escaped whatever follows.
            from = input.size();
            return -1;
        }
        return std::min(etx + 2, input.size());
    }
    const qsizetype tagAt = input.indexOf(kFrameEnd, from);
    if (tagAt < 0) {
        // A DLE at the very end may yet become the tag.
        from = std::max(from, input.size() - 1);
        return -1;
    }
    if (tagAt + 3 > input.size()) {
        from = tagAt;
        return -1;
    }
    return tagAt + 3;
}

// Cuts every whole frame from what is pending plus the new input; only the unfinished rest is
// kept, searched already, and dropped when it outgrows the bound.
CutFrames CutStream(StreamInput& pending, QByteArrayView data, TQMXProtocolstructure layout,
                    char joiner = '\0')
{
    QByteArray& bytes = pending.bytes;
    if (joiner != '\0' && !bytes.isEmpty())
        bytes += joiner;
    bytes += data;
    QVarLengthArray<std::pair<qsizetype, qsizetype>, 4> found;
    qsizetype start = 0;
    qsizetype from = pending.searched;
    for (qsizetype end = StreamFrameEnd(layout, bytes, from); end >= 0;
         end = StreamFrameEnd(layout, bytes, from)) {
        found.append({start, end});
        start = from = end;
    }
    CutFrames cut;
    if (!found.isEmpty()) {
        cut.input = std::move(bytes);
        bytes = cut.input.sliced(start);
        for (const auto& [frameStart, frameEnd] : found)
            cut.frames.append(QByteArrayView(cut.input).sliced(frameStart, frameEnd - frameStart));
    }
    pending.searched = from - start;
    if (bytes.size() > kMaxPendingInput)
        pending.Clear();
    return cut;
}

} // namespace

qsizetype FrameEnd(TQMXProtocolstructure layout, QByteArrayView input)
{
    if (layout == TQMXProtocolstructure::psMarvo) {
        const qsizetype etx = GetRealPos(input);
        return etx < 0 ? -1 : std::min(etx + 2, input.size());
    }
    const qsizetype tagAt = input.indexOf(kFrameEnd);
    return tagAt < 0 ? -1 : std::min(tagAt + 3, input.size());
}

CutFrames CutDatagram(QByteArrayView data, TQMXProtocolstructure layout)
{
    CutFrames cut;
    cut.input = data.toByteArray();
    QByteArrayView rest(cut.input);
    for (qsizetype end = FrameEnd(layout, rest); end >= 0; end = FrameEnd(layout, rest)) {
        cut.frames.append(rest.first(end));
        rest = rest.sliced(end);
    }
    return cut;
}

CutFrames CutSerial(StreamInput& pending, QByteArrayView data)
{
    return CutStream(pending, data, TQMXProtocolstructure::psKDZNormal);
}

CutFrames CutTcpLine(StreamInput& pending, QByteArrayView line, TQMXProtocolstructure layout)
{
    return CutStream(pending, line, layout, wire::CR);
}

} // namespace farbidder::messaging
