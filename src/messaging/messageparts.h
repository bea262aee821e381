#pragma once

#include "messaging/messagingtypes.h"

#include <QByteArrayView>
#include <memory>
#include <vector>

namespace farbidder::messaging {

class TQMXMessagePartsCollection;

// One named, typed part of a message definition. The value lives in the definition itself:
// the sender fills it before encoding, the decoder when a message arrives, and it stays until
// the next write — a short body therefore leaves the later parts at their previous values.
class TQMXMessagePartsCollectionitem {
public:
    TQMXMessagePartsCollectionitem(TQMXMessagePartsCollection& owner, QByteArray name);

    const QByteArray& name() const { return name_; }
    // Checked rename: refused (old name kept) when another part of the message has that name.
    bool SetName(const QByteArray& name);

    QByteArray Description;
    TFieldType FieldType = TFieldType::ftUnknown;
    QByteArray Value;
    // A password: it travels as it is, but every log hook of the manager shows "***" instead.
    bool IsSecret = false;

    // Overwrites the value in place, reusing its buffer: the receive path fills every part of
    // every status message, so this must not allocate in the steady state.
    void AssignValue(QByteArrayView bytes);

    const QByteArray& AsString() const { return Value; }
    void SetAsString(QByteArrayView text) { AssignValue(text); }
    int AsInteger() const;
    void SetAsInteger(int value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    double AsFloat() const;
    void SetAsFloat(double value);

private:
    TQMXMessagePartsCollection& owner_;
    QByteArray name_;
};

// The ordered part list of one message definition; the list order is the order on the wire.
class TQMXMessagePartsCollection {
public:
    // Adds a part. Without a name the part gets the first free "Messagepart<n>". Code that builds
    // a catalogue stores names as given, unchecked: one shipped message repeats a part name.
    TQMXMessagePartsCollectionitem& Add(QByteArray name = {});

    int Count() const { return static_cast<int>(items_.size()); }
    TQMXMessagePartsCollectionitem& operator[](int index) { return *items_[index]; }
    const TQMXMessagePartsCollectionitem& operator[](int index) const { return *items_[index]; }

    // Case-insensitive; with duplicate names the first part wins.
    TQMXMessagePartsCollectionitem* FindPart(QByteArrayView name) const;
    // As FindPart, but an unknown name raises EQMXProtocolException.
    TQMXMessagePartsCollectionitem& PartByName(QByteArrayView name) const;

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    friend class TQMXMessagePartsCollectionitem;

    std::vector<std::unique_ptr<TQMXMessagePartsCollectionitem>> items_;
};

} // namespace farbidder::messaging
