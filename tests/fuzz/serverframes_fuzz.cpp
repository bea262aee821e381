// The data server's byte stream: the frame reader cuts it (in reads split where the first byte
// says) and the codec decodes every body. A body that decodes must encode again and decode to
// the same frame, or the client would send the server something else than it read.
#include "serverdata/servererror.h"
#include "serverdata/codec.h"
#include "serverdata/framereader.h"

#include <cstdint>
#include <cstdlib>

using namespace farbidder::serverdata;

namespace {

void CheckRoundTrip(const TMessage& message)
{
    QByteArray frame;
    try {
        frame = EncodeFrame(message);
    } catch (const EAstaError&) {
        return; // over a sending limit: refused, never put on the wire
    }
    TFrameReader reader;
    int bodies = 0;
    const QString error = reader.Feed(frame, [&](QByteArrayView body) {
        ++bodies;
        const TDecoded again = DecodeBody(body);
        if (!again.Message || EncodeFrame(*again.Message) != frame)
            std::abort();
        return true;
    });
    if (!error.isEmpty() || bodies != 1)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArrayView stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype split = qsizetype(data[0]) % (stream.size() + 1);

    TFrameReader reader;
    const auto onBody = [](QByteArrayView body) {
        const TDecoded decoded = DecodeBody(body);
        if (decoded.Message)
            CheckRoundTrip(*decoded.Message);
        return true;
    };
    if (reader.Feed(stream.first(split), onBody).isEmpty())
        reader.Feed(stream.sliced(split), onBody);
    return 0;
}
