#pragma once

#include "qtui/clockscreen.h"
#include "client/controllerrig.h"

#include <gtest/gtest.h>
#include <map>

namespace farbidder::test {

// The clock controller with the buyer's own screen (on the offscreen platform), logged in and
// following clock 1, whose settings put the line thresholds at 100, 200 and 300 ms; the line
// check sent as it began to follow is answered at once, so the light shows "OK". Messages
// of the central system and the gateway reach it as received frames, through the receive
// dispatch of its clock protocol component: a message it refuses is reported as the manager
// reports every failure, and those reports are kept in Errors.
class BuyerScreenTest : public ::testing::Test {
protected:
    using Parts = std::map<QByteArray, QByteArray>;

    BuyerScreenTest();
    ~BuyerScreenTest() override;

    // One message of the clock catalogue or of the gateway's group with these part values (the
    // parts not named are empty).
    void Receive(const char* trigger, const Parts& parts);
    // The gateway's clock status of clock 1's lot 7, running downwards unless the mode says
    // otherwise.
    void ReceiveStatus(int price, int stepSize, int mode = 2, const QByteArray& buyer = {});
    // The engine's clock takes its next step.
    void Step();
    // The gateway answers the line check on its way.
    void AnswerLineCheck();
    // A line check leaves at a monitoring pass and is answered `roundTrip` later.
    void MeasureLine(std::chrono::milliseconds roundTrip);
    // The text a widget of the screen shows.
    QString Shown(const char* name) const;
    QColor Background(const char* name) const;
    quint16 BuyKey() const;

    ControllerRig rig_{{}, {}, true};
    QByteArrayList errors_;

private:
    struct LogFolder {
        explicit LogFolder(const QString& path);
        ~LogFolder();
    } logFolder_{rig_.logs.path()};

protected:
    display::TfrmGUI screen_{rig_.klok.Context()};
};

} // namespace farbidder::test
