// From the wire to the pixels: the clock controller with the buyer's own screen (shown on the
// offscreen platform) and a recording main window, logged in and following clock 1, made anew
// for every input so that every input runs alone and the same way. The input is one record per
// '\n', its first byte saying what happens:
//   m  a message "trigger;value;value...": any message of the clock catalogue or of the
//      engine's group, its parts filled in wire order with the values given and the parts left
//      over with a plain default (clock 1, the gateway "2201GE01", auction "TAV", the buyer
//      "ACH1001"). It is delivered decoded, as the manager delivers a frame it has decrypted
//      and cut, through the component's receive dispatch: on the gateway line when it is the
//      engine's and that line exists, else on the central system's. A value "~count:text"
//      stands for text repeated count times (long texts in few bytes). An address part takes
//      127.0.160.1 whatever it says (empty stays empty): a clock information opens its gateway
//      line where nothing listens, and nothing leaves the machine
//   t  time passes: the decimal milliseconds that follow (20 when none); every timer of the
//      controller and the engine whose interval fits fires once (clock steps, the watch on the
//      line, the key's debounce, the relogin)
//   p, r  the buy key (the space bar) is pressed, released; P, R the same with Shift
//   s  the screen is resized to "widthxheight" (at most 1920 x 1200)
//   c  the buyer clicks the clock button of the digit that follows (0 stops following)
//   w  another window becomes active, or the clock screen again
//   l  the buyer becomes a LAN buyer, or an off-site one again
//   x  the buyer clicks the message panel
// After every record the posted events run, as the event loop runs them after a handler; at the
// end of the input the screen is painted into an image. Time passes only when an input says. A
// nested event loop or a modal box inside a frame's dispatch aborts (the re-entrancy guard).
#include "client/clockcontroller.h"
#include "client/controllerrig.h"
#include "qtui/clockscreen.h"
#include "engine/buykeyvalues.h"
#include "engine/enginegroup.h"
#include "fuzztime.h"
#include "protocol/gatewayroutes.h"
#include "records.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cstdint>

using namespace farbidder;
using namespace Qt::StringLiterals;

namespace {

constexpr QSize kFirstSize{640, 480};
constexpr QSize kLargestSize{1920, 1200};
constexpr int kLongestText = 100000;
constexpr int kLongestWait = 3600000;
const QByteArray kGatewayAddress = QByteArrayLiteral("127.0.160.1");

// The engine's logs go to a folder of the run, emptied after each input; the screen's clean-up
// of old logs looks in a folder that never exists.
struct LogFolders {
    LogFolders() { qputenv("FARBIDDER_LOG_DIR", Root.filePath(u"screen-none"_s).toLocal8Bit()); }
    QString Engine() const { return Root.filePath(u"engine"_s); }

    QTemporaryDir Root{QDir::tempPath() + u"/farbidder-wirepixels-XXXXXX"_s};
};

const LogFolders& Folders()
{
    static const LogFolders folders;
    return folders;
}

int Decimal(QByteArrayView text, int fallback, int lowest, int highest)
{
    bool ok = false;
    const qlonglong value = text.toByteArray().toLongLong(&ok);
    return ok ? int(std::clamp<qlonglong>(value, lowest, highest)) : fallback;
}

QByteArray Expanded(QByteArrayView value)
{
    const qsizetype colon = value.indexOf(':');
    if (!value.startsWith('~') || colon < 0)
        return value.toByteArray();
    const QByteArrayView text = value.sliced(colon + 1);
    if (text.isEmpty())
        return {};
    const int count = Decimal(value.sliced(1, colon - 1), 0, 0, kLongestText);
    return text.toByteArray().repeated(std::min<qsizetype>(count, kLongestText / text.size()));
}

QByteArray DefaultOf(const QByteArray& part)
{
    if (part.compare("ClockId", Qt::CaseInsensitive) == 0)
        return "1";
    if (part == "SenderID")
        return "2201GE01";
    if (part == "Auction")
        return "TAV";
    if (part.compare("ClusterID", Qt::CaseInsensitive) == 0 || part == "MyClusterId")
        return "ACH1001";
    return {};
}

bool IsAddress(const QByteArray& part)
{
    return part.contains("IP") || part.contains("Ip");
}

class WireToPixels {
public:
    WireToPixels() : klok_(asta_, Environment())
    {
        engine::TBuyKeyValues& key = engine::BuyKeyValues();
        key.KeyCode = engine::TBuyKeyValues::SpaceBar;
        key.KeyArmed = true;
        key.BuyBlocked = false;
        host_.Klok = &klok_;
        klok_.SetHost(host_);
        klok_.SetScreen(screen_);
        test::LogInWithoutLines(klok_);
        screen_.resize(kFirstSize);
        screen_.show();
        klok_.SelectClock(1);
        TurnOfTheLoop();
    }

    ~WireToPixels()
    {
        // The lines go before the screen their events reach.
        klok_.Component().CloseAllConnections();
        TurnOfTheLoop();
    }

    void Run(std::uint8_t op, QByteArrayView rest)
    {
        switch (op) {
        case 'm':
            Receive(rest);
            break;
        case 't':
            time_.Pass(std::chrono::milliseconds(Decimal(rest, 20, 0, kLongestWait)));
            break;
        case 'p':
        case 'r':
        case 'P':
        case 'R':
            Key(op == 'p' || op == 'P' ? QEvent::KeyPress : QEvent::KeyRelease,
                op == 'P' || op == 'R' ? Qt::ShiftModifier : Qt::NoModifier);
            break;
        case 's':
            Resize(rest);
            break;
        case 'c':
            klok_.SelectClock(Decimal(rest, 1, 0, 2));
            break;
        case 'w':
            host_.ClockScreenActive = !host_.ClockScreenActive;
            break;
        case 'l':
            klok_.Login.LanBuyer = !klok_.Login.LanBuyer;
            break;
        case 'x':
            ClickMessagePanel();
            break;
        default:
            return;
        }
        TurnOfTheLoop();
    }

    // What the buyer sees now, painted as a repaint paints it. The image stays for the next
    // input of the same size.
    void Paint()
    {
        TurnOfTheLoop();
        static QImage image;
        if (image.size() != screen_.size())
            image = QImage(screen_.size(), QImage::Format_ARGB32_Premultiplied);
        if (!image.isNull())
            screen_.render(&image);
    }

private:
    app::TKlokEnvironment Environment()
    {
        app::TKlokEnvironment environment = app::TKlokEnvironment::System();
        environment.Timers = time_.Timers();
        environment.Ticks = time_.Clock();
        environment.Engine.Timers = time_.Timers();
        environment.Engine.StepTimers = time_.Timers();
        environment.Engine.Ticks = time_.Clock();
        environment.Engine.Now = [] { return QDateTime(QDate(2026, 12, 12), QTime(6, 0)); };
        environment.Engine.LogDirectory = Folders().Engine();
        environment.Engine.Arguments = {};
        // The version sent at log-in plays no part here; reading it from this large program for
        // every input would.
        environment.ProgramFile.clear();
        environment.NetworkInterface = kGatewayAddress;
        return environment;
    }

    void Receive(QByteArrayView message)
    {
        protocol::TVILOSqErLo& component = klok_.Component();
        const qsizetype end = message.indexOf(';');
        const QByteArray trigger = message.first(end < 0 ? message.size() : end).toByteArray();
        messaging::TQMXMessageGroupInfo* group = component.FindGroupOfTrigger(trigger);
        messaging::TQMXMessagesCollectionItem* definition = component.FindMessageInGroups(trigger);
        if (!group || !definition)
            return;
        QByteArrayView values = end < 0 ? QByteArrayView() : message.sliced(end + 1);
        bool given = end >= 0;
        for (const auto& part : definition->messageparts) {
            const QByteArray name = part->name();
            if (!given) {
                part->Value = DefaultOf(name);
                continue;
            }
            const qsizetype cut = values.indexOf(';');
            const QByteArray value = Expanded(cut < 0 ? values : values.first(cut));
            given = cut >= 0;
            values = given ? values.sliced(cut + 1) : QByteArrayView();
            part->Value = IsAddress(name) && !value.isEmpty() ? kGatewayAddress : value;
        }
        messaging::TQMXConnectionInfo* gateway =
            component.Connections().ConnectionById(protocol::kGatewayConnectionId);
        messaging::TQMXConnectionInfo& line =
            gateway && group->Name() == engine::OmhoogDraaiGroupName
                ? *gateway
                : *component.Connections().ConnectionById(protocol::kUnicastGeneralId);
        messaging::TQMXMessageStruc msg;
        msg.ConnectionId = line.ConnectionID;
        component.EncodeMessage(group, trigger, msg);
        // As the manager dispatches every frame it cut: a failure loses that message only.
        try {
            component.ProcessFrame(line, component.BuildFrame(msg), line.NetworkAddress,
                                   line.NetworkPort);
        } catch (const std::exception&) {
        }
    }

    void Key(QEvent::Type type, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent event(type, Qt::Key_Space, modifiers, u" "_s);
        QCoreApplication::sendEvent(screen_.windowHandle(), &event);
    }

    void Resize(QByteArrayView size)
    {
        const qsizetype x = size.indexOf('x');
        if (x >= 0)
            screen_.resize(Decimal(size.first(x), 0, 0, kLargestSize.width()),
                           Decimal(size.sliced(x + 1), 0, 0, kLargestSize.height()));
    }

    void ClickMessagePanel()
    {
        QLabel& panel = *screen_.Widgets().PnlMessage;
        const QPointF at(panel.width() / 2, panel.height() / 2);
        QMouseEvent click(QEvent::MouseButtonPress, at, panel.mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&panel, &click);
    }

    static void TurnOfTheLoop()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    test::FuzzTime time_;
    serverdata::TdmAsta asta_{time_.Timers()};
    app::TdmKlok klok_;
    test::TestHost host_;
    display::TfrmGUI screen_{klok_.Context()};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString engineLogs = Folders().Engine();
    {
        WireToPixels run;
        test::ForEachRecord(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)),
                            [&](std::uint8_t op, QByteArrayView rest) { run.Run(op, rest); });
        run.Paint();
    }
    // With nothing of the input left, a turn of the event loop lets Qt finish its own business:
    // the window system's events of the screen that was shown and its housekeeping timers (the
    // font cache's clean-up), which would otherwise pile up from one input to the next.
    QCoreApplication::processEvents();
    QDir(engineLogs).removeRecursively();
    return 0;
}
