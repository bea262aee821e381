/*
 * Reads and checks the desk settings, and runs the desk. Press, Release and ReleaseAll all go
 * through Set: it asks Refusal first, forwards the change to the attached board, tracks pressed
 * buttons in held_, and logs the line it also returns. Without a board, every command is refused.
 */
#include "hall/halldesk.h"

#include "hall/jsonfields.h"
#include "hall/uinputboard.h"

#include <algorithm>

namespace farbidder::hall {

using namespace Qt::StringLiterals;

void ReadDeskConfig(TJsonFields fields, THallDeskConfig& desk)
{
    fields.Whole("buttons", desk.Buttons, 1, 512);
    fields.Text("device", desk.Device);
    fields.Finish();
}

QString CheckDeskConfig(const THallDeskConfig& desk)
{
    if (!desk.Device.isEmpty() && desk.Device != u"uinput"_s)
        return u"desk: the device is \"uinput\" or none, not \"%1\""_s.arg(desk.Device);
    if (!desk.Device.isEmpty() && desk.Buttons > TUinputBoard::MaxButtons)
        return u"desk: a virtual board has at most %1 buttons"_s.arg(TUinputBoard::MaxButtons);
    return {};
}

// config_ is kept by reference, so the settings must outlive the desk.
THallDesk::THallDesk(const THallDeskConfig& config, TEventLog& log) : config_(config), log_(log) {}

void THallDesk::Attach(Board board)
{
    // A new board starts with nothing pressed, so held_ is emptied.
    board_ = std::move(board);
    held_.clear();
}

QString THallDesk::Refusal(int button) const
{
    if (!board_)
        return u"no board is attached to the desk"_s;
    if (button < 1 || button > config_.Buttons)
        return u"the desk has buttons 1 to %1, not %2"_s.arg(config_.Buttons).arg(button);
    return {};
}

QString THallDesk::Set(int button, bool down)
{
    if (const QString refusal = Refusal(button); !refusal.isEmpty())
        return refusal;
    board_(button, down);
    if (down)
        held_.insert(button);
    else
        held_.remove(button);
    const QString result = u"desk button %1 %2, %3 held"_s.arg(button)
                               .arg(down ? u"pressed"_s : u"let go"_s)
                               .arg(held_.size());
    log_.Write("desk", result);
    return result;
}

QString THallDesk::Press(int button)
{
    return Set(button, true);
}

QString THallDesk::Release(int button)
{
    return Set(button, false);
}

QString THallDesk::ReleaseAll()
{
    if (!board_)
        return Refusal(1);
    // The sort lets buttons go, and logs them, in ascending order. Working on a copy keeps Set
    // from changing held_ while it is being iterated.
    QList<int> buttons = held_.values();
    std::sort(buttons.begin(), buttons.end());
    for (int button : buttons)
        Set(button, false);
    return u"desk: every button let go"_s;
}

} // namespace farbidder::hall
