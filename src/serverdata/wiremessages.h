#pragma once

#include "serverdata/fieldvalue.h"

#include <QByteArray>
#include <QList>
#include <variant>

namespace farbidder::serverdata {

// The data-server protocol (docs/dataserver-protocol.md): length-prefixed frames, each one
// message with a kind byte and a request id.
namespace wire {
constexpr quint16 kProtocolVersion = 1;
constexpr char kMagic[] = "FBDS";
constexpr qsizetype kLengthPrefix = 4;
constexpr qsizetype kMaxFrameBody = 1024 * 1024;
constexpr qsizetype kMaxNameLength = 128;
constexpr qsizetype kMaxParams = 64;
constexpr qsizetype kMaxFields = 256;
constexpr quint16 kDefaultPort = 9000;
} // namespace wire

// Codes of an error reply.
namespace errorcode {
constexpr quint16 Malformed = 1; // the connection is closed after it
constexpr quint16 UnsupportedVersion = 2;
constexpr quint16 NotGreeted = 3;
constexpr quint16 UnknownDataset = 4;
constexpr quint16 BadParameter = 5;
constexpr quint16 QueryFailed = 6;
constexpr quint16 UnknownCodedMessage = 7;
constexpr quint16 ResultTooLarge = 8;
} // namespace errorcode

struct THello {
    quint16 Version = wire::kProtocolVersion;
    bool operator==(const THello&) const = default;
};

struct TWelcome {
    quint16 Version = wire::kProtocolVersion;
    QByteArray ServerName;
    bool operator==(const TWelcome&) const = default;
};

struct TCodedMessage {
    qint32 Number = 0;
    QByteArray Text;
    bool operator==(const TCodedMessage&) const = default;
};

struct TCodedReply {
    qint32 Number = 0;
    QByteArray Text;
    bool operator==(const TCodedReply&) const = default;
};

struct TParam {
    QByteArray Name;
    TFieldValue Value;
    bool operator==(const TParam&) const = default;
};

struct TOpenDataset {
    QByteArray Name;
    QList<TParam> Params;
    bool operator==(const TOpenDataset&) const = default;
};

struct TFieldDef {
    QByteArray Name;
    TFieldType Type = TFieldType::String;
    bool operator==(const TFieldDef&) const = default;
};

using TRow = QList<TFieldValue>;

// Every row holds one value per field, null or of the field's type.
struct TDatasetResult {
    QList<TFieldDef> Fields;
    QList<TRow> Rows;
    bool operator==(const TDatasetResult&) const = default;
};

struct TErrorReply {
    quint16 Code = 0;
    QByteArray Text;
    bool operator==(const TErrorReply&) const = default;
};

// The order of the alternatives is not the order of the kind bytes; see codec.cpp.
using TPayload = std::variant<THello, TWelcome, TCodedMessage, TCodedReply, TOpenDataset,
                              TDatasetResult, TErrorReply>;

struct TMessage {
    quint32 RequestId = 0;
    TPayload Payload;
    bool operator==(const TMessage&) const = default;
};

} // namespace farbidder::serverdata
