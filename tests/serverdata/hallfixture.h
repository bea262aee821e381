#pragma once

#include "common/silentdataserver.h"
#include "hall/dataserver/dataserver.h"
#include "hall/dataserver/datastore.h"
#include "serverdata/dataservermodule.h"

#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <optional>

namespace farbidder::test {

// Buyers whose rights cover the rule's cases; codes tell the case.
hall::TDataSeed TestSeed();

// A data server with its own in-memory database on one loopback address, collecting its log.
class HallServer {
public:
    explicit HallServer(const QString& address, const hall::TDataSeed& seed = TestSeed());

    bool Logged(const QString& part) const;

    QString Address;
    hall::TDataStore Store;
    hall::TDataServer Server{Store};
    QStringList Log;
};

// Points the module's connection at the address and waits until it is active.
bool Connect(serverdata::TdmAsta& module, const QString& address);
// Asks the module whether the buyer may buy and waits for the answer; none when none came.
std::optional<bool> Allowed(serverdata::TdmAsta& module, const QString& buyer);
// Reads the list address and waits; the error, empty when it was read, "no answer" when none
// came.
QString ReadListBaseUrl(serverdata::TdmAsta& module);

} // namespace farbidder::test
