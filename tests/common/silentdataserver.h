#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <vector>

namespace farbidder::test {

// A data server that answers a client's hello with the given bytes (a welcome unless told
// otherwise) and then never answers anything: the line that went quiet, or a server gone wrong.
class SilentServer {
public:
    explicit SilentServer(const QString& address, QByteArray greeting = {});
    QString Address;

private:
    QByteArray greeting_;
    QTcpServer server_;
    std::vector<std::unique_ptr<QTcpSocket>> clients_;
};

} // namespace farbidder::test
