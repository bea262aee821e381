#pragma once

// A lot of the hall's default catalogue on the clock, as the gateway sends it (Latin-1 on the
// wire), with the next lots and the last transactions: the screen a buyer sees in a running
// sale. Shared by the screenshot and the benchmarks.
#include "qtui/clockscreen.h"

#include <QByteArray>
#include <QString>

namespace farbidder::test {

using namespace Qt::StringLiterals;

inline QByteArray Latin1(const char* utf8)
{
    return QString::fromUtf8(utf8).toLatin1();
}

inline void FollowClockOne(display::TKlokSchermContext& context)
{
    context.Clocks[1].Available = true;
    context.Clocks[1].Slot = {"1001", "1001#PECHEUR"};
    context.Clocks[1].GoodConnection = 100;
    context.Clocks[1].AverageConnection = 200;
    context.Clocks[1].PoorConnection = 300;
    context.Display.StepValue = 5;
    context.AuctionName = [](int clock) { return u"Criee de Kesta - cadran %1"_s.arg(clock); };
}

// Lot 103 of the catalogue: Bar de ligne from the Pen Hir, 92.8 kg in 9 boxes, minimum 16.00.
inline QByteArray CurrentLotData()
{
    return Latin1("Criée de Kesta#1#DM#1#103#Pen Hir#BR 905562#1600#3080#Bar de ligne#3#Caisse "
                  "polystyrène 10 kg#Entier#92.8#9#BSS#1#3#A#ENT#F#27.7.e#Casier, marée du "
                  "jour#2026-12-12#3 - 0,5 à 1 kg#Entier, non vidé");
}

inline QByteArray NextLotsData()
{
    return Latin1("104#Pen Hir#Lotte#2#A#Étêtée#10#99.4|"
                  "105#Notre-Dame des Flots#Lotte#3#E#Étêtée#8#80.7|"
                  "106#Gwenn Ha Du#Langoustine#3#A#Vivante#3#15.2");
}

inline QByteArray TransactionData()
{
    return Latin1("102#Marie-Galante#Bar de ligne#2#A#Entier#7#64.9#1002#31.45|"
                  "101#Sainte-Anne#Langoustine#2#B#Vivante#2#9.7#1001#18.20");
}

inline void ShowRunningLot(display::TfrmGUI& screen)
{
    screen.SetActiveClock(1);
    screen.SetCentralStatus(u"OK"_s);
    screen.ShowConnectionQuality(1);
    screen.RefreshHeader();
    screen.ShowLotData(1, 0, CurrentLotData());
    screen.ShowLotData(1, -1, NextLotsData());
    screen.ShowTransactions(TransactionData());
    screen.ShowGeneralMessage(2, "BSS 3 A#(92.8)");
    screen.ClockStarted();
    screen.ShowPrice(2455);
    screen.ShowBallIndication(1);
}

} // namespace farbidder::test
