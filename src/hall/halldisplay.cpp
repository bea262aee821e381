/*
 * Shows in the hall what a slave clock relays on multicast. Open builds one receiving component
 * for each configured group of hall clock 1 or 2. Wire ties that component's events to a
 * THallClockView and to Show. Page renders the views and the recent events as an HTML page that
 * refreshes itself. Show logs every event and keeps the last RecentEvents of them for the page.
 * Close runs from the destructor and at the start of Open, so Open can be called again.
 */
#include "hall/halldisplay.h"

#include "hall/jsonfields.h"

#include <QHostAddress>

namespace farbidder::hall {

using namespace Qt::StringLiterals;
using protocol::TLocalApplicationType;

namespace {

// The slave clock's id in the hall, the sender of everything shown.
constexpr char kSlaveId[] = "LOCALBUYER";

QString Text(const QByteArray& latin1)
{
    return QString::fromLatin1(latin1);
}

// Formats cents as units with two decimals: 12345 gives "123.45" and -150 gives "-1.50". From -99
// to -1 the division yields 0 and loses the sign, so the sign is added back: -5 gives "-0.05".
QString Units(qint64 cents)
{
    const QString text = u"%1.%2"_s.arg(cents / 100).arg(std::abs(cents % 100), 2, 10, QChar(u'0'));
    return cents < 0 && cents > -100 ? u'-' + text : text;
}

QString Html(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

void ReadDisplayConfig(TJsonFields fields, THallDisplayConfig& display)
{
    fields.Bytes("clock1Group", display.Clock1Group);
    fields.Bytes("clock2Group", display.Clock2Group);
    fields.Text("interface", display.Interface);
    fields.Bytes("page", display.Page);
    fields.Finish();
}

QString CheckDisplayConfig(const THallDisplayConfig& display)
{
    // An empty group passes; that hall clock is then not shown.
    for (const QByteArray& group : {display.Clock1Group, display.Clock2Group}) {
        if (!group.isEmpty() && !QHostAddress(Text(group)).isMulticast())
            return u"display: %1 is not a multicast group"_s.arg(Text(group));
    }
    // An empty page fails this check as well.
    if (!display.Page.startsWith('/'))
        return u"display: the page '%1' must start with '/'"_s.arg(Text(display.Page));
    return {};
}

THallDisplay::THallDisplay(const THallDisplayConfig& config, TEventLog& log)
    : config_(config), log_(log)
{
}

THallDisplay::~THallDisplay()
{
    Close();
}

void THallDisplay::Open()
{
    Close();
    for (int hallClock : {1, 2}) {
        const QByteArray& group = hallClock == 1 ? config_.Clock1Group : config_.Clock2Group;
        if (group.isEmpty())
            continue;
        Screen& screen = screens_[ViewIndex(hallClock)];
        // Each screen gets its own network id, "2201C1" or "2201C2". It serves as the component's
        // master id and local identity, and as the name in log lines and on the page.
        screen.NetworkId = "2201C" + QByteArray::number(hallClock);
        screen.Component = std::make_unique<protocol::TViloSqerlo_Local>();
        protocol::TViloSqerlo_Local& component = *screen.Component;
        component.Protocolstructure = messaging::TQMXProtocolstructure::psMarvo;
        component.SetMessageDelimiter(';');
        component.Loaded();
        for (const auto& connection : component.Connections())
            connection->NetworkInterface = config_.Interface.toLatin1();
        // Setup errors are collected only while registering and linking. The handler captures the
        // local failure by reference, so it is cleared before failure goes out of scope. Only the
        // last error text is kept.
        QByteArray failure;
        component.OnErrorlog = [&failure](messaging::TQMXDataDirection, const QByteArray&, int,
                                          const QByteArray& text) { failure = text; };
        component.MasterNetworkId = screen.NetworkId;
        component.RegisterLocalIdentity(screen.NetworkId, TLocalApplicationType::Clock);
        component.RegisterApplication(screen.NetworkId, TLocalApplicationType::Clock, kSlaveId, {},
                                      group, 0, 0);
        component.LinkApplication(0, screen.NetworkId, TLocalApplicationType::Clock, kSlaveId);
        component.OnErrorlog = nullptr;
        // A failed screen loses its component, so Page and Close skip it, though its NetworkId
        // stays set.
        if (!failure.isEmpty()) {
            log_.Write("display",
                       u"hall clock %1 is not shown: %2"_s.arg(hallClock).arg(Text(failure)));
            screen.Component.reset();
            continue;
        }
        Wire(hallClock, component);
        log_.Write("display", u"hall clock %1 (%2) shows group %3 on %4"_s.arg(hallClock).arg(
                                  Text(screen.NetworkId), Text(group), config_.Interface));
    }
}

// Connections are closed before each component is destroyed.
void THallDisplay::Close()
{
    for (Screen& screen : screens_) {
        if (screen.Component)
            screen.Component->CloseAllConnections();
        screen.Component.reset();
    }
}

void THallDisplay::Show(int hallClock, const QString& text)
{
    // Events are tagged with the screen's network id, as in "display 2201C1". Once more than
    // RecentEvents are held, the oldest is dropped.
    const QByteArray source = "display " + screens_[ViewIndex(hallClock)].NetworkId;
    log_.Write(source.constData(), text);
    recent_.append(Text(source) + u": "_s + text);
    if (recent_.size() > RecentEvents)
        recent_.removeFirst();
}

void THallDisplay::Wire(int hallClock, protocol::TViloSqerlo_Local& c)
{
    // The handlers capture this and a reference into views_. Both belong to this display, which
    // also owns the components that hold the handlers.
    THallClockView& view = views_[ViewIndex(hallClock)];
    c.OnBuyerInfo = [this, hallClock, &view](const QByteArray&, const QByteArray&, int clock,
                                             const QByteArray& code, const QByteArray& name,
                                             bool showName) {
        // With showName the buyer reads as code and name, as in "1001 PECHEUR"; otherwise it is
        // the code alone. An empty code clears it. A new buyer also resets the dots.
        view.Buyer = code.isEmpty() ? QString() : Text(code + (showName ? ' ' + name : ""));
        view.Dots = 0;
        Show(hallClock, u"buyer info: clock %1, %2 (name %3)"_s.arg(clock).arg(
                            code.isEmpty() ? u"no buyer"_s : Text(code + ' ' + name),
                            showName ? u"shown"_s : u"hidden"_s));
    };
    c.OnPrice = [this, hallClock, &view](const QByteArray&, const QByteArray&, int clock,
                                         int price) {
        view.Price = Units(price);
        Show(hallClock, u"price: clock %1, %2"_s.arg(clock).arg(view.Price));
    };
    c.OnDotStatus = [this, hallClock, &view](const QByteArray&, const QByteArray&, int clock,
                                             int dots) {
        view.Dots = dots;
        Show(hallClock, u"dots: clock %1, %2"_s.arg(clock).arg(dots));
    };
    c.OnCurrentlot = [this, hallClock, &view](const QByteArray&, const QByteArray&, int clock,
                                              const QByteArray& lot) {
        view.Lot = lot;
        Show(hallClock,
             u"current lot: clock %1, %2"_s.arg(clock).arg(lot.isEmpty() ? u"none"_s : Text(lot)));
    };
    c.OnNextlots = [this, hallClock, &view](const QByteArray&, const QByteArray&, int clock,
                                            const QByteArray& lots) {
        view.NextLots = lots;
        Show(hallClock, u"next lots: clock %1, %2"_s.arg(clock).arg(Text(lots)));
    };
    c.OnAuctionInfo = [this, hallClock, &view](const QByteArray&, const QByteArray&, int clock,
                                               const QByteArray& name, const QByteArray& code,
                                               const QByteArray& saleCode,
                                               const QByteArray& saleName) {
        view.Auction = Text(name + " (" + code + ", " + saleCode + ' ' + saleName + ')');
        Show(hallClock, u"auction: clock %1, %2, code %3, sale %4 %5"_s.arg(clock).arg(
                            Text(name), Text(code), Text(saleCode), Text(saleName)));
    };
    c.OnClear = [this, hallClock, &view](const QByteArray&, const QByteArray&, int clock) {
        // Resets every field of this hall clock's view.
        view = THallClockView{};
        Show(hallClock, u"clear: clock %1"_s.arg(clock));
    };
    c.OnClockmessage = [this, hallClock, &view](const QByteArray&, const QByteArray&, int clock,
                                                int type, int id, const QByteArray& text) {
        view.Message = Text(text);
        Show(hallClock,
             u"clock message: clock %1, type %2, id %3, %4"_s.arg(clock).arg(type).arg(id).arg(
                 Text(text)));
    };
    // Credit limit updates are logged and listed among events but change no view field, so the
    // page's tables do not show them.
    c.OnLimitUpdate = [this, hallClock](const QByteArray&, const QByteArray&,
                                        const QByteArray& buyCode, double freeLimit,
                                        bool authorised, const QByteArray& extra) {
        Show(hallClock, u"credit limit: buyer %1, %2 free, %3%4"_s.arg(Text(buyCode))
                            .arg(freeLimit, 0, 'f', 2)
                            .arg(authorised ? u"authorised"_s : u"not authorised"_s,
                                 extra.isEmpty() ? QString() : u", "_s + Text(extra)));
    };
}

THttpAnswer THallDisplay::Page() const
{
    // The page reloads itself every second, so it follows the views without any script.
    QString body = u"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                   u"<meta http-equiv=\"refresh\" content=\"1\"><title>Hall display</title>"
                   u"<style>body{font-family:sans-serif} td,th{padding:2px 8px;text-align:left}"
                   u" .price{font-size:200%;font-weight:bold}</style></head><body>\n"_s;
    for (int hallClock : {1, 2}) {
        const Screen& screen = screens_[ViewIndex(hallClock)];
        // Only hall clocks with a live component get a table.
        if (!screen.Component)
            continue;
        const THallClockView& view = View(hallClock);
        body += u"<h2>%1</h2>\n<table>\n"_s.arg(Html(Text(screen.NetworkId)));
        struct Row {
            const char* Caption;
            QString Value;
            bool Large = false;
        };
        const Row rows[] = {
            {"Auction", view.Auction}, {"Price", view.Price, true},
            {"Buyer", view.Buyer},     {"Dots", QString::number(view.Dots)},
            {"Lot", Text(view.Lot)},   {"Next lots", Text(view.NextLots)},
            {"Message", view.Message},
        };
        // Every value and event is HTML-escaped, since they come off the network; only the price
        // row gets the large style.
        for (const Row& row : rows)
            body += u"<tr><th>%1</th><td%2>%3</td></tr>\n"_s.arg(
                Text(row.Caption), row.Large ? u" class=\"price\""_s : QString(), Html(row.Value));
        body += u"</table>\n"_s;
    }
    body += u"<h2>Events</h2>\n<ol>\n"_s;
    for (const QString& event : recent_)
        body += u"<li>%1</li>\n"_s.arg(Html(event));
    body += u"</ol>\n</body></html>\n"_s;
    return {200, QByteArrayLiteral("text/html; charset=utf-8"), body.toUtf8()};
}

} // namespace farbidder::hall
