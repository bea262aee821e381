/*
 * Feeds frames to a RecordingManager through its inbound entry points (multicast, UDP, TCP client,
 * serial) and checks what the fixture records: the delivered messages, the logs by kind and the
 * hooks that ran. Frame builds each frame in the manager's current format, so a test that changes
 * Protocolstructure must do so before it builds its frames. Further tests cover looking up message
 * definitions and encoding a message from its parts' values, how a delimiter change reaches the
 * message groups, and the guard's report of an event loop run during a dispatch.
 */
#include "managerfixture.h"
#include "support/reentrancyguard.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

using namespace farbidder::messaging;
using namespace Qt::StringLiterals;
using farbidder::test::RecordingManager;

namespace {

// The format is read from the manager at call time, so frames follow whatever layout the test has
// set by then.
QByteArray Frame(const RecordingManager& r, const char* trigger, const char* body,
                 int clientNumber = -1)
{
    TQMXMessageStruc m;
    m.Trigger = trigger;
    m.Body = body;
    return BuildFrame(r.manager.Format(), {}, m, clientNumber);
}

} // namespace

TEST(Dispatch, TriggersDifferingInCaseReachTheirOwnDefinitions)
{
    RecordingManager r;
    r.manager.MulticastDataIn(*r.multicast, Frame(r, "Li", "7;192.0.2.7;F;"), "192.0.2.9", 8002);
    r.manager.MulticastDataIn(*r.multicast, Frame(r, "LI", "B42;"), "192.0.2.9", 8002);
    EXPECT_EQ(r.delivered, (QByteArrayList{"Li:7|192.0.2.7|F", "LI:B42"}));
    // The processed log keeps the wire form, trigger first and values still delimited, and is
    // written only for known triggers.
    EXPECT_EQ(r.LastLogOf("processed"), "LI;B42;");
    EXPECT_EQ(r.CountOf("raw"), 2);
    EXPECT_EQ(r.CountOf("error"), 0);
}

TEST(Dispatch, UdpUnicastPortCarriesTheClientNumber)
{
    RecordingManager r;
    // The frame carries client number 3. The body still arrives without it, so the unicast path
    // strips it before the parts are read.
    r.manager.UDPDataIn(*r.unicast, Frame(r, "Li", "7;x;T;", 3), "192.0.2.9", 8001);
    EXPECT_EQ(r.delivered, QByteArrayList{"Li:7|x|T"});
}

TEST(Dispatch, UnknownTriggerIsLoggedRawOnly)
{
    RecordingManager r;
    r.manager.MulticastDataIn(*r.multicast, Frame(r, "Zz", "1;"), "192.0.2.9", 8002);
    EXPECT_EQ(r.CountOf("raw"), 1);
    EXPECT_EQ(r.logs[0].direction, TQMXDataDirection::Received);
    EXPECT_EQ(r.logs[0].address, "192.0.2.9");
    EXPECT_EQ(r.CountOf("processed"), 0);
    EXPECT_TRUE(r.delivered.isEmpty());
}

TEST(Dispatch, HandledDataInStopsDeliveryAndGroupLogNamesTheSender)
{
    RecordingManager r;
    QByteArrayList seen;
    r.manager.MessageGroups()[0].OnLog = [&seen](TQMXDataDirection, const QByteArray& source, int,
                                                 const QByteArray& text) {
        seen.append(source + '=' + text);
    };
    // Whatever the OnDataIn handler puts into handled decides whether the message goes on to
    // delivery.
    bool handle = true;
    r.tcp->OnDataIn = [&](int, const QByteArray&, const QByteArray& client, const QByteArray& text,
                          const QByteArray&, quint16, bool& handled) {
        seen.append("conn:" + client + '=' + text);
        handled = handle;
    };
    r.manager.MasterNetworkId = "BUYER7";
    r.tcp->NetworkAddress = "192.0.2.5";
    // The first call is handled, so nothing is delivered and the group's OnLog does not run. The
    // second call reaches both. Only the group log shows the sender as the connection's address in
    // parentheses.
    r.manager.TCPClientDataIn(*r.tcp, Frame(r, "Li", "1;2;3;"));
    EXPECT_TRUE(r.delivered.isEmpty());
    handle = false;
    r.manager.TCPClientDataIn(*r.tcp, Frame(r, "Li", "1;2;3;"));
    EXPECT_EQ(seen, (QByteArrayList{"conn:BUYER7=Li;1;2;3;", "conn:BUYER7=Li;1;2;3;",
                                    " (192.0.2.5)=Li;1;2;3;"}));
    EXPECT_EQ(r.delivered.size(), 1);
}

TEST(Dispatch, UserLevelLogOnlyWhenSwitchedOn)
{
    RecordingManager r;
    QByteArrayList lines;
    // The user-level line is built only after UseUserLevelLogEvent is set. It names the message
    // and then lists each part as "Name : value", with the sender's IP passed beside it.
    r.login->SetUserLevelLogMessage("?");
    r.login->OnUserLevelLog = [&lines](const QByteArray& ip, TQMXDataDirection,
                                       const QByteArray& line) { lines.append(ip + '>' + line); };
    r.manager.MulticastDataIn(*r.multicast, Frame(r, "Li", "7;a;F;"), "192.0.2.9", 8002);
    EXPECT_TRUE(lines.isEmpty());
    r.manager.UseUserLevelLogEvent = true;
    r.manager.MulticastDataIn(*r.multicast, Frame(r, "Li", "7;a;F;"), "192.0.2.9", 8002);
    EXPECT_EQ(lines, QByteArrayList{
                         "192.0.2.9>ClockLogin ClusterID : 7 OwnIPAddress : a IsForwarded : F "});
}

TEST(Dispatch, RawInputHookMayEmptyADatagram)
{
    RecordingManager r;
    const QByteArray a = Frame(r, "Li", "1;1;1;"), b = Frame(r, "LI", "2;");
    // Two frames in one datagram are both dispatched.
    r.manager.MulticastDataIn(*r.multicast, a + b, "192.0.2.9", 8002);
    EXPECT_EQ(r.delivered.size(), 2);
    // The hook gets the raw datagram by reference; clearing it drops the whole datagram, so
    // "3;3;3;" is never delivered.
    r.manager.onrawdatain = [](QByteArray& data) { data.clear(); };
    r.manager.MulticastDataIn(*r.multicast, Frame(r, "Li", "3;3;3;"), "192.0.2.9", 8002);
    EXPECT_EQ(r.delivered, (QByteArrayList{"Li:1|1|1", "LI:2"}));
}

TEST(Dispatch, FailureInAHandlerLosesOnlyThatMessage)
{
    RecordingManager r;
    r.manager.Protocolstructure = TQMXProtocolstructure::psKDZNormal;
    // Asking for a part that does not exist raises an error. It is logged with its module and
    // procedure, and the "Li" frame after it in the same datagram is still delivered.
    r.loginUpper->Ontrigger = [](int, const QByteArray&, const QByteArray&,
                                 TQMXMessagePartsCollection& parts, const QByteArray&,
                                 const QByteArray&, int) { parts.PartByName("Missing"); };
    r.manager.UDPDataIn(*r.multicast, Frame(r, "LI", "x;") + Frame(r, "Li", "1;2;3;"), "192.0.2.9",
                        8002);
    EXPECT_EQ(r.delivered, QByteArrayList{"Li:1|2|3"});
    EXPECT_EQ(r.LastLogOf("error"),
              "ERROR : Missing is not a valid MessageItem Module : QMXMessageManager!  //  "
              "Procedure : TQMXConnectionInfo.UDPDataIn");
}

TEST(Dispatch, SerialLinesReadTaggedFramesFromTheComPort)
{
    RecordingManager r;
    r.tcp->ConnectionType = TQMXConnectiontype::ctSerial;
    r.tcp->Comport = 3;
    TQMXMessageStruc m;
    m.Trigger = "Li";
    m.Body = "5;6;7;";
    // Built with an empty format and empty control characters, so the serial path reads the tagged
    // form.
    const QByteArray frame = BuildFrame({}, {}, m, -1);
    // Half a frame is kept until the rest arrives; the log shows "SERIAL" as the address and the
    // Comport as the port.
    r.manager.TriggerAvail(*r.tcp, QByteArrayView(frame).first(10));
    EXPECT_TRUE(r.delivered.isEmpty());
    r.manager.TriggerAvail(*r.tcp, QByteArrayView(frame).sliced(10));
    EXPECT_EQ(r.delivered, QByteArrayList{"Li:5|6|7"});
    EXPECT_EQ(r.logs[0].address, "SERIAL");
    EXPECT_EQ(r.logs[0].port, 3);
}

TEST(Encoding, EncodeMessageUsesTheDefinitionsValuesAndIgnoresUnknownTriggers)
{
    RecordingManager r;
    TQMXMessageGroupInfo* group = r.manager.MessageGroupByName("CLOCK");
    ASSERT_NE(group, nullptr);
    // Lookup within one group: "LI" lives in another group, so only FindMessageInGroups, which
    // searches every group, finds it.
    TQMXMessagesCollectionItem* li = r.manager.FindMessageByTrigger(group, "Li");
    ASSERT_EQ(li, r.login);
    EXPECT_EQ(r.manager.FindMessageByTrigger(group, "LI"), nullptr);
    EXPECT_EQ(r.manager.FindMessageInGroups("LI"), r.loginUpper);
    // The part is named "ClusterID" in the user-level log test, so PartByName matches names
    // regardless of case.
    r.manager.PartByName(*li, "clusterid").SetAsInteger(7);
    r.manager.PartByName(*li, "OwnIPAddress").SetAsString("192.0.2.7");
    r.manager.PartByName(*li, "IsForwarded").SetAsBoolean(false);

    TQMXMessageStruc msg;
    // Values are written in part order, each followed by the delimiter, with false as "F".
    r.manager.EncodeMessage(group, "Li", msg);
    EXPECT_EQ(msg.Trigger, "Li");
    EXPECT_EQ(msg.Body, "7;192.0.2.7;F;");

    TQMXMessageStruc unknown;
    unknown.Trigger = "keep";
    unknown.Body = "old";
    // For an unknown trigger the Trigger is left alone but the Body is cleared.
    r.manager.EncodeMessage(group, "Qq", unknown);
    EXPECT_EQ(unknown.Trigger, "keep");
    EXPECT_TRUE(unknown.Body.isEmpty());
}

TEST(Encoding, DelimiterChangeReachesExistingGroups)
{
    RecordingManager r;
    // Both existing groups and groups added later take the new delimiter.
    r.manager.SetMessageDelimiter('|');
    EXPECT_EQ(r.manager.MessageGroups()[1].Messages.MessageDelimiter, '|');
    EXPECT_EQ(r.manager.AddMessageGroup("Late").Messages.MessageDelimiter, '|');
}

// A handler that runs an event loop inside a frame's dispatch lets the next frame, a timer or a
// second log-in run in the middle of its work: the guard reports it, with the stack.
TEST(Dispatch, AnEventLoopRunInsideAHandlerIsReportedByTheGuard)
{
    RecordingManager r;
    QStringList reports;
    farbidder::support::SetReentryHandler([&reports](const QString& what) { reports << what; });
    r.multicast->OnDataIn = [](int, const QByteArray&, const QByteArray&, const QByteArray&,
                               const QByteArray&, quint16, bool&) {
        // Running the event loop here, inside the dispatch of a frame, is what the guard reports.
        QCoreApplication::processEvents();
    };
    r.manager.MulticastDataIn(*r.multicast, Frame(r, "Li", "7;x;F;"), "192.0.2.9", 8002);
    QCoreApplication::processEvents(); // outside any dispatch: nothing to report
    // This check also runs outside any dispatch and adds no report, so exactly one report remains.
    farbidder::support::CheckNoNetworkDispatch("a modal box");
    // Resets the handler so later tests do not append to this test's local list.
    farbidder::support::SetReentryHandler(nullptr);
    EXPECT_EQ(reports, QStringList{u"an event loop turned"_s});
}
