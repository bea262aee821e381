/*
 * Keeps the held and latched states of button positions in two arrays of "0" and "1". A press sets
 * both; a release clears only the held one. Each read reports the union of the two and then clears
 * every latch.
 */
#include "devices/buttonboard.h"

namespace farbidder::devices {

void MarkButton(QByteArray& held, QByteArray& latched, int index, bool down)
{
    // A negative index, such as that of an unknown key, is ignored.
    if (index < 0)
        return;
    // Both arrays grow together, filled with "0", just far enough to cover the index.
    if (held.size() <= index) {
        held.resize(index + 1, '0');
        latched.resize(index + 1, '0');
    }
    held[index] = down ? '1' : '0';
    if (down)
        latched[index] = '1';
}

void ReadButtons(QByteArray& held, QByteArray& latched, QByteArray& states)
{
    for (qsizetype i = 0; i < states.size(); ++i) {
        const bool down =
            (i < held.size() && held[i] == '1') || (i < latched.size() && latched[i] == '1');
        states[i] = down ? '1' : '0';
    }
    // Example: a press and a release between two reads show "1" at the first read and "0" at the
    // next.
    latched.fill('0');
}

void TSimulatedBoard::Press(int button)
{
    MarkButton(held_, latched_, button - 1, true);
}

void TSimulatedBoard::Release(int button)
{
    MarkButton(held_, latched_, button - 1, false);
}

void TSimulatedBoard::FillButtonStates(QByteArray& states)
{
    ReadButtons(held_, latched_, states);
}

} // namespace farbidder::devices
