#pragma once

#include "client/clockcontroller.h"
#include "client/clockhost.h"

namespace farbidder::test {

// The main window as the controller sees it: the clock screen is the active window, and the
// first clock offered is followed.
class BenchHost : public app::IKlokHost {
public:
    explicit BenchHost(app::TdmKlok& klok) : klok_(klok) {}
    void Login() override {}
    void Logout() override {}
    void ShowClockInMenu(int clock, const QByteArray&) override { klok_.SelectClock(clock); }
    void MarkClockButton(int, bool) override {}
    QString AuctionName(int) const override { return QStringLiteral("Criee de Kesta - cadran 1"); }
    void ShowWarning(const QString&, std::function<void()> = {}) override {}
    bool IsClockScreenActive() const override { return true; }
    void Terminate() override {}

private:
    app::TdmKlok& klok_;
};

} // namespace farbidder::test
