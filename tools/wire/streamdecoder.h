#pragma once

#include "messaging/inputcutter.h"
#include "support/trafficencryption.h"
#include "wireoptions.h"

#include <QIODevice>
#include <QJsonObject>

namespace farbidder::wire {

// Decodes what one connection delivers and prints one JSON line per message; `extra` fields
// (a proxy's direction and client) join every line.
class StreamDecoder {
public:
    StreamDecoder(const WireOptions& options, QIODevice& out, QJsonObject extra = {});

    // One read as the connection delivers it: a datagram, a serial read, or a TCP line.
    void Read(QByteArray data);
    void Error(const QString& text);
    int Decoded() const { return decoded_; }

private:
    void DecodeOne(const messaging::FrameFormat& format, QByteArrayView frame);
    // `named`: the catalogue's names of the message and its parts, joined to the line.
    void Write(QJsonObject line, const QByteArray& named = {});

    const WireOptions& options_;
    QIODevice& out_;
    QJsonObject extra_;
    support::TQmxEncryption aes_;
    // Unfinished input of a stream, searched once: decoding stays linear in the bytes read.
    messaging::StreamInput pending_;
    int decoded_ = 0;
};

} // namespace farbidder::wire
