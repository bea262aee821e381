// Error texts quote the message that failed, but never a secret value in it: a failed log-in
// must not put the buyer's password in the error log. Managers on their own 127.0.73.x addresses.
#include "common/faketimer.h"
#include "peerfixture.h"

#include <gtest/gtest.h>

namespace farbidder::test {
namespace {

using namespace messaging;
using Type = TQMXConnectiontype;
using std::chrono::milliseconds;

TEST(ErrorTexts, NameTheFailedMessageWithItsSecretValuesHidden)
{
    FakeTimers timers;
    ManualClock clock;
    Peer buyer("B1", "Buyer", "127.0.73.1", Type::ctUDPUnicast);
    buyer.manager.SetTiming(timers.Factory(), clock.Clock());
    TQMXMessagesCollectionItem& login =
        *buyer.manager.MessageGroupByName("ToCentral")->Messages.begin()->get();
    // With the Text part secret, error texts must leave out its value. Certification with ack on
    // unicast send makes an unanswered send end in an error.
    login.messageparts.PartByName("Text").IsSecret = true;
    login.CertifiedMessagingSettings.IsCertified = true;
    login.CertifiedMessagingSettings.AckOnUniCastSend = true;
    ASSERT_TRUE(buyer.manager.OpenConnection(1));
    buyer.Know("CENTRAL", "Central", "127.0.73.2"); // nobody acknowledges there

    const struct {
        const char* failure;
        std::function<void()> send;
    } cases[] = {
        {"no such connection",
         [&] {
             TQMXMessageStruc msg;
             msg.Trigger = "TC";
             msg.Body = "PASSWORD7;";
             buyer.manager.Send(9, "B1", msg);
         }},
        {"the output hook throws",
         [&] {
             buyer.manager.OnBeforeDataOut = [](int, TQMXMessageStruc&, QByteArray&) {
                 throw std::runtime_error("cipher failed");
             };
             buyer.SendText("CENTRAL", "PASSWORD7");
             // Removes the throwing hook so the next case sends normally.
             buyer.manager.OnBeforeDataOut = nullptr;
         }},
        {"never acknowledged",
         [&] {
             buyer.SendText("CENTRAL", "PASSWORD7");
             // Four ticks of 200 ms each move the manual clock on and fire the 10 ms timer, which
             // drives the retries until the send gives up.
             for (int tick = 0; tick < 4; ++tick) {
                 clock.now += milliseconds(200);
                 timers.WithInterval(milliseconds(10))->Fire();
             }
         }},
    };
    for (const auto& c : cases) {
        // Clearing the logs per case means each case must produce its own error line.
        buyer.logs.clear();
        c.send();
        QByteArray errors;
        for (const QByteArray& line : buyer.logs) {
            if (line.startsWith("error/"))
                errors += line + '\n';
        }
        EXPECT_FALSE(errors.isEmpty()) << c.failure;
        // The secret value may appear in no error line of any case.
        EXPECT_FALSE(errors.contains("PASSWORD7")) << c.failure << ": " << errors.constData();
    }
}

} // namespace
} // namespace farbidder::test
