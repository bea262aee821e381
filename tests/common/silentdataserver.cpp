/*
 * Listens on the given address and the data server's default port. Every accepted socket is kept
 * for the server's lifetime and writes the greeting whenever one read holds "FBDS"; it never
 * answers anything else.
 */
#include "common/silentdataserver.h"

#include "serverdata/codec.h"

#include <gtest/gtest.h>

namespace farbidder::test {

SilentServer::SilentServer(const QString& address, QByteArray greeting)
    : Address(address),
      greeting_(greeting.isEmpty() ? serverdata::EncodeFrame({0, serverdata::TWelcome{}})
                                   : std::move(greeting))
{
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            clients_.emplace_back(socket);
            // Detached from the server, so the unique pointers in clients_ are the sockets' one
            // owner.
            socket->setParent(nullptr);
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                // The hello is looked for within a single read, so a tag split across two reads
                // gets no greeting.
                if (socket->readAll().contains("FBDS"))
                    socket->write(greeting_);
            });
        }
    });
    EXPECT_TRUE(server_.listen(QHostAddress(address), serverdata::wire::kDefaultPort));
}

} // namespace farbidder::test
