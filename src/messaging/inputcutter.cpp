#include "messaging/inputcutter.h"

#include "messaging/frames.h"

namespace farbidder::messaging {

namespace {

constexpr char kFrameEndTag[] = {wire::DLE, tag::CheckSum};
const QByteArrayView kFrameEnd(kFrameEndTag, 2);

bool HoldsTaggedFrameEnd(QByteArrayView input)
{
    return input.indexOf(kFrameEnd) >= 0;
}

// The shared loop: cut frames from the front of `input`, stopping when the rest cannot hold
// another tagged frame (plain frames: one per read, the rest waits). Returns the unprocessed rest
// and whether any frame end was found.
QByteArrayView CutLoop(CutFrames& cut, TQMXProtocolstructure layout, bool& foundFrame)
{
    QByteArrayView rest(cut.input);
    foundFrame = false;
    while (true) {
        const qsizetype end = FrameEnd(layout, rest);
        if (end < 0)
            return {};
        foundFrame = true;
        cut.frames.append(rest.first(end));
        rest = rest.sliced(end);
        if (!HoldsTaggedFrameEnd(rest))
            return rest;
    }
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

namespace {

// Cuts what is pending plus the new input. Unfinished input is kept for the next read on streams
// (serial, TCP), where reads split frames anywhere, and dropped for datagrams, which are whole.
CutFrames Cut(QByteArray& pending, QByteArrayView data, TQMXProtocolstructure layout, bool stream,
              char joiner = '\0')
{
    CutFrames cut;
    cut.input = std::move(pending);
    pending = QByteArray();
    if (joiner != '\0' && !cut.input.isEmpty())
        cut.input += joiner;
    cut.input += data;
    bool foundFrame = false;
    const QByteArrayView rest = CutLoop(cut, layout, foundFrame);
    const QByteArrayView keep = foundFrame || !stream ? rest : QByteArrayView(cut.input);
    if (keep.size() <= kMaxPendingInput)
        pending = keep.toByteArray();
    return cut;
}

} // namespace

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

CutFrames CutSerial(QByteArray& pending, QByteArrayView data)
{
    return Cut(pending, data, TQMXProtocolstructure::psKDZNormal, true);
}

CutFrames CutTcpLine(QByteArray& pending, QByteArrayView line, TQMXProtocolstructure layout)
{
    return Cut(pending, line, layout, true, wire::CR);
}

} // namespace farbidder::messaging
