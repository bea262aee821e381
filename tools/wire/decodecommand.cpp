/*
 * Decodes captured traffic read from a device and writes what StreamDecoder makes of it. With the
 * hex option every non-empty input line is one read given as hexadecimal; otherwise the whole
 * input is a single read. On TCP the reads are cut into lines at CR first, so frames split or
 * joined across reads decode as whole lines.
 */
#include "commands.h"
#include "messaging/inputcutter.h"
#include "streamdecoder.h"
#include "wirejson.h"

#include <QByteArrayList>

namespace farbidder::wire {

namespace {

bool IsHexText(QByteArrayView text)
{
    // An even count of hex digits, so "0a1" is rejected rather than half-decoded.
    return text.size() % 2 == 0 && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c));
           });
}

} // namespace

int RunDecode(const WireOptions& options, QIODevice& in, QIODevice& out)
{
    StreamDecoder decoder(options, out);
    QByteArrayList reads;
    const QByteArray input = in.readAll();
    if (options.hex) {
        for (const QByteArray& line : input.split('\n')) {
            const QByteArray text = line.trimmed();
            if (text.isEmpty())
                continue;
            if (IsHexText(text))
                reads.append(QByteArray::fromHex(text));
            else
                decoder.Error(
                    QStringLiteral("not hexadecimal text: %1").arg(JsonText(text.left(40))));
        }
    } else {
        reads.append(input);
    }

    if (options.IsTcp()) {
        // The stream is cut into lines at CR, as the socket layer delivers it.
        messaging::LineAssembler lines;
        for (const QByteArray& bytes : reads) {
            // Feed reports false when a line outgrows the assembler's limit; that line is lost but
            // the rest of the stream still decodes.
            if (!lines.Feed(bytes, [&decoder](const QByteArray& line) { decoder.Read(line); }))
                decoder.Error(QStringLiteral("line too long, dropped"));
        }
    } else {
        for (const QByteArray& bytes : reads)
            decoder.Read(bytes);
    }
    // Success means at least one message decoded, even if other lines failed.
    return decoder.Decoded() > 0 ? 0 : 1;
}

} // namespace farbidder::wire
