#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace farbidder::hall {

// A buyer as the log-in procedure of the central system reports him.
struct TSeedBuyer {
    QString BuyCode;   // 1 to 6 characters
    QString NameShort; // at most 10 characters
    bool LimitOnSpecies = false;
    bool Authorized = true;
    bool LimitActive = false;
    double FreeCredit = 0.0;
};

// A buy limit of a buyer for one species, valid from..till (local time).
struct TSeedBuyLimit {
    QString BuyCode;
    int Type = 0;
    QString SpeciesCode;
    QDateTime From;
    QDateTime Till;
};

// What a new data-server database is filled with (docs/dataserver-protocol.md, "Seed").
struct TDataSeed {
    QString ListBaseUrl;
    QList<TSeedBuyer> Buyers;
    QList<TSeedBuyLimit> BuyLimits;
};

// A small hall: two buyers with rights, one without, one whose limit is used up.
TDataSeed DefaultSeed();

// Checks the seed: codes and names within their lengths, no buyer twice, limits only for known
// buyers, every limit's period in order. Returns the first problem, empty when sound.
QString CheckSeed(const TDataSeed& seed);

// Reads a seed file (JSON). Returns false with `error` naming the file and the problem.
bool LoadSeedFile(const QString& path, TDataSeed& seed, QString& error);

} // namespace farbidder::hall
