/*
 * Builds a small hall for tests: a catalogue of eighteen lots (sixteen on clock 1, two on clock 2)
 * written to lots.txt, and a default hall config given five caller-chosen addresses, that
 * catalogue, no floor and short clock timings.
 */
#include "common/quickhall.h"

#include <QDir>
#include <QFile>

namespace farbidder::test {

// One '#'-separated catalogue line, ending in a newline; only the clock, sale method, lot number
// and minimum vary, and the other fields are the same for every lot.
QByteArray CatalogueLine(int clock, const char* method, int lot, int minimum)
{
    return "Kesta#" + QByteArray::number(clock) + '#' + method + "#1#" + QByteArray::number(lot) +
           "#Ar Mor##" + QByteArray::number(minimum) +
           "#1100#Sole#2##Entier#30.0#3#SOL#1##E#######\n";
}

QByteArray QuickCatalogue()
{
    // Lots 101 to 104 alternate methods D and DM at minimum 900; lots 105 to 116 are all D at
    // 1000.
    QByteArray lots = CatalogueLine(1, "D", 101, 900) + CatalogueLine(1, "DM", 102, 900) +
                      CatalogueLine(1, "D", 103, 900) + CatalogueLine(1, "DM", 104, 900);
    for (int lot = 105; lot <= 116; ++lot)
        lots += CatalogueLine(1, "D", lot, 1000);
    return lots + CatalogueLine(2, "D", 201, 1000) + CatalogueLine(2, "D", 202, 1000);
}

QString WriteQuickCatalogue(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("lots.txt"));
    QFile file(path);
    // An empty path means the file could not be opened or written.
    if (!file.open(QIODevice::WriteOnly) || file.write(QuickCatalogue()) < 0)
        return {};
    return path;
}

hall::THallConfig QuickHallConfig(const std::function<QString(int n)>& address,
                                  const QString& catalogue)
{
    hall::THallConfig config = hall::DefaultHallConfig();
    // address(n) gives the central system for 0, the two gateways for 1 and 2, the data server for
    // 3 and the list pages for 4.
    config.Central.Address = address(0);
    config.Gateways[0].Address = address(1);
    config.Gateways[1].Address = address(2);
    config.DataServer.Address = address(3);
    config.Lists.Address = address(4);
    config.Catalogue = catalogue;
    config.Floor.Count = 0;
    // Both gateways get the same clock timings.
    for (hall::TGatewayConfig& gateway : config.Gateways) {
        hall::TClockSettings& clock = gateway.Clock;
        clock.StartDelayMs = 150;
        clock.LotPauseMs = 150;
        clock.PressWindowMs = 100;
        clock.DotIntervalMs = 100;
        clock.MaxUpSteps = 20;
    }
    return config;
}

} // namespace farbidder::test
