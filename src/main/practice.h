#pragma once

#include "qtui/program.h"
#include "hall/hall.h"
#include "support/clientsettings.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <span>

namespace farbidder::app {

// The buyer a practice run logs in as; his password is his id.
inline constexpr QByteArrayView kPracticeBuyer = "DEMO";

// The loopback blocks a practice hall tries in turn (127.0.<block>.x): no default of the hall
// or the client lies in them, and a block whose ports are taken gives way to the next.
inline constexpr int kPracticeBlocks[] = {80, 81, 82, 83};

// "--practice" among the program's arguments.
bool IsPracticeRun(const QStringList& arguments);

// The practice hall of block 127.0.<block>.x: the central system, data server, list pages and
// admin interface on .1, the gateways of clocks 1 and 2 on .2 and .3; the hall's own catalogue,
// three floor buyers who now and then buy, and the practice buyer. Nothing goes to a multicast
// group: a practice hall is heard by its own client only.
hall::THallConfig PracticeHallConfig(int block);

// A practice run: the hall inside the client's process, so a new buyer learns the clock and the
// buy key on a real-looking sale, and a settings store of its own in a temporary folder pointed
// at it, so the buyer's stored settings are never read or written. The clock controller's logs
// go to that folder too; all of it goes when the run ends.
class TPractice {
public:
    // Starts the hall on the first of `blocks` where it can open every port. Null with `error`
    // set when none could, when the temporary folder cannot be made, or when the arguments ask
    // for a slave clock (a slave repeats a real hall's clock, which a practice run has not).
    static std::unique_ptr<TPractice>
    Start(const QStringList& arguments, QString& error,
          std::span<const int> blocks = kPracticeBlocks,
          const hall::THallEnvironment& environment = hall::THallEnvironment::System());
    ~TPractice();
    TPractice(const TPractice&) = delete;
    TPractice& operator=(const TPractice&) = delete;

    // The run's own settings: the practice buyer, the hall's central system, the language of the
    // desktop (French where it is French, English elsewhere).
    support::TRegInst& Settings() { return settings_; }
    // The program's environment: the arguments without "--practice", the logs in the run's folder.
    TProgramEnvironment Environment() const;
    // Once the program is made: every caption says it is practice, and every time the log-in
    // form comes up it counts down and connects by itself with the practice password filled in,
    // as long as the buyer and the password used last were the practice ones.
    void Attach(TProgram& program);

    hall::THall& Hall() { return *hall_; }
    // The practice hall's addresses and the buyer, one line each, for the standard output.
    QString Describe() const;
    // "ENTRAINEMENT" in French, "PRACTICE" otherwise: the title after every caption.
    static QString Title(int language);

private:
    TPractice(std::unique_ptr<QTemporaryDir> folder, std::unique_ptr<hall::THall> hall,
              QStringList arguments);
    void ArmAutoLogin();

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<hall::THall> hall_;
    QStringList arguments_;
    support::TRegInst settings_;
};

} // namespace farbidder::app
