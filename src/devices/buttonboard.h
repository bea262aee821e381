#pragma once

#include <QByteArray>

namespace farbidder::devices {

// The device behind the push-button board component.
class IButtonBoard {
public:
    virtual ~IButtonBoard() = default;
    // Writes one character per button position of `states` (its size is the button count):
    // "1" for a button held now or pressed at any moment since the last call, else "0". A press
    // shorter than the poll interval is therefore never lost.
    virtual void FillButtonStates(QByteArray& states) = 0;
};

// Button positions from 1 held and latched the way a real board's are: for tests and the demo.
class TSimulatedBoard final : public IButtonBoard {
public:
    void Press(int button);
    void Release(int button);
    void FillButtonStates(QByteArray& states) override;

private:
    QByteArray held_;
    QByteArray latched_;
};

// Shared by the boards: a press of a position held or latched until it has been read.
void MarkButton(QByteArray& held, QByteArray& latched, int index, bool down);
void ReadButtons(QByteArray& held, QByteArray& latched, QByteArray& states);

} // namespace farbidder::devices
