/*
 * Wires a logged-in clock controller to a real clock screen and feeds it messages the way the
 * network would. The constructor chains the component's error log into errors_, logs in without
 * lines, follows clock 1 and answers the first line check. Receive fills a catalogue message, then
 * frames and encrypts it and pushes the bytes into the component's TCP receive path, so every
 * message passes decoding and dispatch. Step and MeasureLine advance the rig's fake clock before
 * they fire its timers. Shown, Background and BuyKey read back what the screen and the buy key
 * show.
 */
#include "screenrig.h"

#include "uisupport/pricelabel.h"
#include "engine/buykeyvalues.h"
#include "support/trafficencryption.h"

#include <QLabel>
#include <limits>

namespace farbidder::test {

// logFolder_ is declared before screen_, so the variable is set before the screen exists.
BuyerScreenTest::LogFolder::LogFolder(const QString& path)
{
    // The screen cleans up old logs in the log folder as it is made.
    qputenv("FARBIDDER_LOG_DIR", path.toLocal8Bit());
}

BuyerScreenTest::LogFolder::~LogFolder()
{
    qunsetenv("FARBIDDER_LOG_DIR");
}

BuyerScreenTest::BuyerScreenTest()
{
    app::TdmKlok& klok = rig_.klok;
    klok.SetScreen(screen_);
    // The handler already installed still runs after the text is recorded.
    const messaging::TQMXLogEvent logged = klok.Component().OnErrorlog;
    klok.Component().OnErrorlog = [this, logged](messaging::TQMXDataDirection direction,
                                                 const QByteArray& address, int port,
                                                 const QByteArray& text) {
        errors_.append(text);
        if (logged)
            logged(direction, address, port, text);
    };
    LogInWithoutLines(klok);
    klok.SelectClock(1);
    klok.Logic().ApplyClockSettings(1, 20, 30, 10, 1, 0, 100, 200, 300, 0, 1);
    AnswerLineCheck();
}

BuyerScreenTest::~BuyerScreenTest()
{
    // This body runs before any member is destroyed, so rig_ and screen_ still exist while the
    // connections close.
    rig_.klok.Component().CloseAllConnections();
}

void BuyerScreenTest::Receive(const char* trigger, const Parts& parts)
{
    protocol::TVILOSqErLo& component = rig_.klok.Component();
    messaging::TQMXMessageGroupInfo* group = component.FindGroupOfTrigger(trigger);
    messaging::TQMXMessagesCollectionItem* message = component.FindMessageInGroups(trigger);
    // A failed ASSERT returns from Receive only; the calling test still goes on.
    ASSERT_TRUE(group && message) << trigger;
    // Parts not named are set empty, so values left by an earlier message with the same trigger do
    // not carry over.
    for (const auto& part : message->messageparts) {
        const auto value = parts.find(part->name());
        part->Value = value == parts.end() ? QByteArray() : value->second;
    }
    messaging::TQMXConnectionInfo* line =
        component.Connections().ConnectionByName("UnicastGeneral");
    ASSERT_NE(line, nullptr);
    messaging::TQMXMessageStruc msg;
    msg.ConnectionId = line->ConnectionID;
    component.EncodeMessage(group, trigger, msg);
    support::TQmxEncryption cipher;
    // Framed, then encrypted, so the bytes enter as wire data on the general line.
    component.TCPClientDataIn(*line, cipher.Encrypt(component.BuildFrame(msg)));
}

void BuyerScreenTest::ReceiveStatus(int price, int stepSize, int mode, const QByteArray& buyer)
{
    const auto number = [](int value) { return QByteArray::number(value); };
    // For example, ReceiveStatus(2455, 5) makes the screen show "24.55".
    Receive("ODS", {{"SenderID", "2201GE01"},
                    {"Auction", "TAV"},
                    {"LotNumber", "7"},
                    {"Price", number(price)},
                    {"Mode", number(mode)},
                    {"Direction", "1"},
                    {"SalesType", "D"},
                    {"MinPrice", number(std::numeric_limits<int>::min())},
                    {"StepSize", number(stepSize)},
                    {"ClockSpeed", "20"},
                    {"BuyerNo", buyer}});
}

void BuyerScreenTest::Step()
{
    ASSERT_FALSE(rig_.steps.All().empty());
    // The first steps timer is taken as the clock's step timer; it must be running.
    FakeTimers::Timer& wake = *rig_.steps.All().front();
    ASSERT_TRUE(wake.IsActive()) << "the clock does not run";
    // The fake time moves on by the full interval first, so the fired step sees that much time
    // passed.
    rig_.Advance(wake.Interval());
    wake.Fire();
}

void BuyerScreenTest::AnswerLineCheck()
{
    Receive("LCA", {{"ClusterID", "ACH1001"}, {"BuyerID", "1001"}});
}

void BuyerScreenTest::MeasureLine(std::chrono::milliseconds roundTrip)
{
    // Null if no monitoring pass was started.
    FakeTimers::Timer* pass = rig_.Timer(app::TdmKlok::CheckAliveInterval);
    ASSERT_NE(pass, nullptr);
    rig_.Advance(app::TdmKlok::CheckAliveInterval);
    pass->Fire();
    // The answer arrives exactly `roundTrip` after the pass. In the screen tests, 350 ms makes the
    // light read "MAUVAIS" and 90 ms makes it read "OK".
    rig_.Advance(roundTrip);
    AnswerLineCheck();
    Receive("AC", {{"ClusterID", "ACH1001"}});
}

QString BuyerScreenTest::Shown(const char* name) const
{
    const QString wanted = QString::fromLatin1(name);
    // The price widget is matched by object name and read through its own Text().
    if (screen_.Widgets().LblPriceValue->objectName() == wanted)
        return screen_.Widgets().LblPriceValue->Text();
    const auto* label = screen_.findChild<QLabel*>(wanted);
    // A missing widget gives "(no name)", so a comparison fails and names the widget.
    return label ? label->text() : QStringLiteral("(no %1)").arg(wanted);
}

QColor BuyerScreenTest::Background(const char* name) const
{
    const auto* label = screen_.findChild<QLabel*>(QString::fromLatin1(name));
    // An invalid QColor when no such label exists.
    return label ? label->palette().color(QPalette::Window) : QColor();
}

quint16 BuyerScreenTest::BuyKey() const
{
    // Read from the engine's shared buy-key values, not from the screen.
    return engine::BuyKeyValues().KeyCode;
}

} // namespace farbidder::test
