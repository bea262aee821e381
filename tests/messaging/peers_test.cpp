// Peer lists long enough that lookups remember positions: removals and renames behind the
// lookups' back never make them find the wrong peer or miss the right one.
#include "messaging/peers.h"

#include <gtest/gtest.h>

namespace {

using namespace farbidder::messaging;

TEST(PeerLists, LongListsFindTheRightPeerAfterRemovalsAndRenames)
{
    TQMXRemoteHostCollection hosts;
    for (int i = 0; i < 30; ++i) {
        TQMXRemoteHostInfo& host = hosts.Add();
        host.RemoteHostNetworkID = "BUYER" + QByteArray::number(i);
        host.RemoteHostAddress = "127.0.0.1";
        host.RemoteHostPort = 5000 + i;
    }
    for (int i = 0; i < 30; ++i) // every position remembered
        ASSERT_EQ(hosts.ByNetworkId("buyer" + QByteArray::number(i))->RemoteHostPort, 5000 + i);

    hosts.RemoveNetworkId("BUYER3"); // everything after it moves up one place
    hosts.ByNetworkId("BUYER20")->RemoteHostNetworkID = "RENAMED";
    EXPECT_EQ(hosts.ByNetworkId("BUYER3"), nullptr);
    EXPECT_EQ(hosts.ByNetworkId("BUYER20"), nullptr);
    EXPECT_EQ(hosts.ByNetworkId("renamed")->RemoteHostPort, 5020);
    EXPECT_EQ(hosts.ByNetworkId("BUYER29")->RemoteHostPort, 5029);
    EXPECT_EQ(hosts.ByAddressAndPort("127.0.0.1", 5010)->RemoteHostNetworkID, "BUYER10");

    TQMXClientConnectionCollection clients;
    for (int i = 0; i < 20; ++i)
        clients.Add().NetworkID = "C" + QByteArray::number(i);
    EXPECT_EQ(clients.ByNetworkId("C7")->ClientConnectionID, 8);
    clients.Remove(clients.ByNetworkId("C0"));
    EXPECT_EQ(clients.ByNetworkId("C7")->ClientConnectionID, 8);
}

} // namespace
