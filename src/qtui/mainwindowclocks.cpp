// The main window's clock menu and clock buttons: each clock offered under its auction's name,
// the buyer's choice between them, and the highlight of a clock that reopened.
#include "qtui/mainwindow.h"
#include "client/clockcontroller.h"
#include "uisupport/toolbaricons.h"
#include "support/clientsettings.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

namespace farbidder::app {

using namespace Qt::StringLiterals;

namespace {

// The text before its first "[", and the name in brackets: a new name replaces the old one.
QString WithName(const QString& text, const QString& name)
{
    return text.first(text.contains(u'[') ? text.indexOf(u'[') : text.size()) + u'[' + name + u']';
}

} // namespace

// A clock's menu item or toolbar button: checked for clock 1, hidden for clock 2 until the clock
// is offered.
QAction* TfrmHoofdScherm::NewClockCommand(const QString& name, int clock, QActionGroup& group)
{
    QAction* command = NewAction(name.toLatin1().constData(), u"Kesta"_s);
    command->setData(clock);
    command->setCheckable(true);
    command->setChecked(clock == 1);
    command->setVisible(clock == 1);
    group.addAction(command);
    connect(command, &QAction::triggered, this, [this, clock] { ChooseClock(clock); });
    return command;
}

void TfrmHoofdScherm::BuildClockMenu()
{
    mnuKlokwissel_ = menuBar()->addMenu(u"Cadran"_s);
    mnuKlokwissel_->setObjectName(u"mnuKlokwissel"_s);
    auto* items = new QActionGroup(this);
    for (int clock : {1, 2}) {
        QAction* item = NewClockCommand(u"mnuKlok%1"_s.arg(clock), clock, *items);
        mnuKlokwissel_->addAction(item);
        clocks_[static_cast<size_t>(clock - 1)].MenuItem = item;
    }
}

const TfrmHoofdScherm::ClockCommands* TfrmHoofdScherm::CommandsOf(int clock) const
{
    return clock == 1 || clock == 2 ? &clocks_[static_cast<size_t>(clock - 1)] : nullptr;
}

void TfrmHoofdScherm::CheckClock(int clock)
{
    if (const ClockCommands* commands = CommandsOf(clock)) {
        commands->MenuItem->setChecked(true);
        commands->Button->setChecked(true);
        checkedClock_ = clock;
    }
}

// The clock menu and the clock buttons: the clock already checked and followed stays as it is,
// and while logged out nothing changes (the click leaves the clock checked as it was).
void TfrmHoofdScherm::ChooseClock(int clock)
{
    const int shown = klok_.Logic().Screen().GetActiveClock();
    if (!klok_.LoggedIn || (clock == checkedClock_ && shown != 0)) {
        CheckClock(checkedClock_);
        return;
    }
    CheckClock(clock);
    klok_.SelectClock(clock);
}

void TfrmHoofdScherm::ShowClockInMenu(int clock, const QByteArray& auctionName)
{
    if (clock < 1 || clock > MaxClock)
        throw EKlokError("ShowClockInMenu: clock " + std::to_string(clock) +
                         " is not a clock of the hall");
    const QString name = QString::fromLatin1(auctionName);
    names_[clock] = name;
    const ClockCommands* commands = CommandsOf(clock);
    if (!commands)
        return;
    // "&" in a name is shown as it is, not taken for a shortcut.
    QString shownName = name;
    shownName.replace(u'&', u"&&"_s);
    commands->MenuItem->setText(WithName(commands->MenuItem->text(), shownName));
    commands->MenuItem->setToolTip(WithName(commands->MenuItem->toolTip(), name));
    commands->Button->setToolTip(WithName(commands->Button->toolTip(), name));
    if (!settings_.Slave) {
        mnuKlokwissel_->menuAction()->setVisible(true);
        commands->MenuItem->setVisible(true);
        commands->Button->setVisible(true);
    }
    if (klok_.Logic().Screen().GetActiveClock() == 0) {
        CheckClock(clock);
        klok_.SelectClock(clock);
    }
}

void TfrmHoofdScherm::MarkClockButton(int clock, bool highlighted)
{
    if (const ClockCommands* commands = CommandsOf(clock))
        commands->Button->setIcon(ClockButtonIcon(clock, highlighted));
}

void TfrmHoofdScherm::HideClockMenu()
{
    mnuKlokwissel_->menuAction()->setVisible(false);
}

void TfrmHoofdScherm::ResetClockButtons()
{
    for (int clock : {1, 2})
        MarkClockButton(clock, false);
}

} // namespace farbidder::app
