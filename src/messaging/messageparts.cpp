/*
 * Implements the checked renaming of a message part, its typed reads and writes over the raw Value
 * bytes, and the collection's adding and name lookup. Each typed getter parses Value and falls
 * back to 0, 0.0 or false when the text doesn't parse. Each setter writes a text form back into
 * Value. The collection holds its parts through unique_ptr, so the references that Add and
 * PartByName return stay valid while more parts are added.
 */
#include "messaging/messageparts.h"

#include "messaging/uniquename.h"

#include <QLocale>
#include <cstring>

namespace farbidder::messaging {

TQMXMessagePartsCollectionitem::TQMXMessagePartsCollectionitem(TQMXMessagePartsCollection& owner,
                                                               QByteArray name)
    : owner_(owner), name_(std::move(name))
{
}

bool TQMXMessagePartsCollectionitem::SetName(const QByteArray& name)
{
    // The check runs over the owner's whole list through the friend access to items_. On refusal
    // name_ keeps its old value.
    if (NameTakenByOther(owner_.items_, name, this))
        return false;
    name_ = name;
    return true;
}

void TQMXMessagePartsCollectionitem::AssignValue(QByteArrayView bytes)
{
    // The buffer is reused only when no other QByteArray shares it and it is large enough;
    // otherwise a fresh copy is made. For example, a Value holding "12345" that is assigned "42"
    // shrinks to two bytes in place.
    if (Value.isDetached() && Value.capacity() >= bytes.size()) {
        Value.resize(bytes.size());
        // An empty input needs no copy: resize(0) alone has already emptied the value.
        if (!bytes.isEmpty())
            std::memcpy(Value.data(), bytes.data(), static_cast<size_t>(bytes.size()));
    } else {
        Value = bytes.toByteArray();
    }
}

int TQMXMessagePartsCollectionitem::AsInteger() const
{
    bool ok = false;
    const int value = Value.toInt(&ok, 10);
    // Anything that is not a whole decimal number, such as "12x" or an empty value, reads as 0
    // rather than as a partial number.
    return ok ? value : 0;
}

void TQMXMessagePartsCollectionitem::SetAsInteger(int value)
{
    Value.setNum(value);
}

bool TQMXMessagePartsCollectionitem::AsBoolean() const
{
    if (Value.isEmpty())
        return false;
    // Only the first byte decides. "T", as written by SetAsBoolean, reads true; "F", "0" and an
    // empty value read false.
    return QByteArrayView("1JOTYjoty").contains(Value.front());
}

void TQMXMessagePartsCollectionitem::SetAsBoolean(bool value)
{
    Value = value ? QByteArrayLiteral("T") : QByteArrayLiteral("F");
}

double TQMXMessagePartsCollectionitem::AsFloat() const
{
    // Peers write either separator, depending on their locale; both read the same here.
    QByteArray text = Value;
    text.replace(',', '.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

void TQMXMessagePartsCollectionitem::SetAsFloat(double value)
{
    // The value is written with 15 significant digits. A system locale whose decimal point is a
    // comma turns 2.5 into "2,5", and AsFloat reads that back as 2.5.
    QByteArray text = QByteArray::number(value, 'g', 15);
    const QString point = QLocale::system().decimalPoint();
    if (point.size() == 1 && point.front().toLatin1() != '\0')
        text.replace('.', point.front().toLatin1());
    Value = text;
}

TQMXMessagePartsCollectionitem& TQMXMessagePartsCollection::Add(QByteArray name)
{
    // The candidate test is FindPart, so a generated name counts as free only when no existing
    // part matches it case-insensitively.
    if (name.isEmpty())
        name = FirstFreeName("Messagepart", Count(),
                             [this](const QByteArray& n) { return FindPart(n) != nullptr; });
    items_.push_back(std::make_unique<TQMXMessagePartsCollectionitem>(*this, std::move(name)));
    return *items_.back();
}

TQMXMessagePartsCollectionitem* TQMXMessagePartsCollection::FindPart(QByteArrayView name) const
{
    return FindByName(items_, name);
}

TQMXMessagePartsCollectionitem& TQMXMessagePartsCollection::PartByName(QByteArrayView name) const
{
    if (auto* part = FindPart(name))
        return *part;
    // The unknown name is placed at the front of the exception text.
    throw EQMXProtocolException(name.toByteArray().toStdString() + " is not a valid MessageItem");
}

} // namespace farbidder::messaging
