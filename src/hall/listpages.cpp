/*
 * Builds each list page as one HTML document from the lots of the live clocks at the time of the
 * request. Answer parses the query, picks English or French captions, filters the clocks by
 * auction code and gathers distinct buyer codes into a Context. It then chooses a page by the file
 * name found in the query, and with no name it gives an index of links. Each page walks the lots
 * through Context::ForEachLot, turns values into cells with Html, Money and Weight, and wraps them
 * with Row and Table. Document places the title and the content into the page frame.
 */
#include "hall/listpages.h"

#include <QMap>
#include <QUrl>

namespace farbidder::hall {

using namespace Qt::StringLiterals;

namespace {

enum class Page { Index, Complete, PerEtpq, Transactions, Summary };

struct PageName {
    Page page;
    const char* file;
    const char* french;
    const char* english;
};

// Page file names are matched against the query without regard to case, and the index lists them
// in this order.
constexpr PageName kPages[] = {
    {Page::Complete, "CatalogueComplete.asp", "Catalogue complet", "Complete catalogue"},
    {Page::PerEtpq, "CataloguePerETPQ.asp", "Catalogue par ETPQ", "Catalogue per ETPQ"},
    {Page::Transactions, "PrintTransactionsPerBuyer.asp", "Liste des transactions", "Transactions"},
    {Page::Summary, "RecapitulatifBuyer.asp", "Récapitulatif des prix moyen",
     "Summary of average prices"},
};

// The words of the pages, French then English.
struct Words {
    bool english = false;
    QString operator()(const char* french, const char* english_) const
    {
        return QString::fromUtf8(english ? english_ : french);
    }
};

QString Html(QByteArrayView latin1)
{
    // Lot fields are Latin-1 bytes. Escaping them here keeps catalogue text from being read as
    // markup, since Row inserts cells unchanged.
    return QString::fromLatin1(latin1).toHtmlEscaped();
}

QString Money(qint64 cents, const Words& w)
{
    // Amounts are in cents: 1234 gives '12,34' in French and '12.34' in English. The remainder
    // loses its sign through abs and is padded to two digits.
    const QString text = u"%1%2%3"_s.arg(cents / 100)
                             .arg(QChar(w.english ? u'.' : u','))
                             .arg(std::abs(cents % 100), 2, 10, QChar(u'0'));
    // For -5 the integer part is 0 and carries no sign, giving '0,05', so a minus is put in front.
    // From -100 down the integer part carries the sign, so -150 gives '-1,50'.
    return cents < 0 && cents > -100 ? u'-' + text : text;
}

QString Weight(double kg, const Words& w)
{
    // One decimal, with a comma for French, so 12.5 becomes '12,5'.
    QString text = QString::number(kg, 'f', 1);
    return w.english ? text : text.replace(u'.', u',');
}

QString Row(const QStringList& cells, const char* tag = "td")
{
    QString row = u"<tr>"_s;
    // Cells go in as given, so every caller must pass text that is already escaped or built by
    // Money, Weight or QString::number.
    for (const QString& cell : cells)
        row += u"<%1>%2</%1>"_s.arg(QString::fromLatin1(tag), cell);
    return row + u"</tr>\n"_s;
}

QString Table(const QStringList& headers, const QStringList& rows, const Words& w)
{
    // With no rows the headers are not shown at all, only a 'no data' line in the chosen language.
    if (rows.isEmpty())
        return u"<p class=\"empty\">%1</p>\n"_s.arg(w("Pas de données trouvées", "No data found"));
    return u"<table>\n"_s + Row(headers, "th") + rows.join(QString()) + u"</table>\n"_s;
}

QString Etpq(const THallLot& lot)
{
    // Fields 9, 10, 12 and 18 follow the caption 'species / size / presentation / quality'. This
    // string is also the grouping key of the per-ETPQ and summary pages, so their groups come out
    // sorted by it.
    return Html(lot.Field(9)) + u" / "_s + Html(lot.Field(10)) + u" / "_s + Html(lot.Field(12)) +
           u" / "_s + Html(lot.Field(18));
}

QString StateOf(const THallLot& lot, const Words& w)
{
    switch (lot.Outcome) {
    case TLotOutcome::Pending:
        return w("à venir", "to come");
    case TLotOutcome::OnClock:
        return w("en vente", "on sale");
    case TLotOutcome::Sold:
        return w("vendu", "sold");
    case TLotOutcome::Withdrawn:
        return w("retiré", "withdrawn");
    }
    return {};
}

struct Context {
    QList<const TAuctionClock*> clocks;
    QList<QByteArray> buyers; // the asking buyer's codes
    Words w;

    bool IsOwn(const THallLot& lot) const
    {
        // A withdrawn lot never counts as a purchase, even when its buyer code matches.
        return lot.Outcome == TLotOutcome::Sold && buyers.contains(lot.BuyerCode);
    }
    template <typename Visit> void ForEachLot(Visit&& visit) const
    {
        for (const TAuctionClock* clock : clocks)
            for (const THallLot& lot : clock->Lots())
                visit(lot);
    }
};

QString CompletePage(const Context& c)
{
    const Words& w = c.w;
    QStringList rows;
    c.ForEachLot([&](const THallLot& lot) {
        // A price is shown for withdrawn lots as well as sold ones. The buyer column names only
        // the asking buyer's own purchases, so other buyers' codes never appear.
        const bool done = lot.Outcome == TLotOutcome::Sold || lot.Outcome == TLotOutcome::Withdrawn;
        rows.append(
            Row({QString::number(lot.Clock), Html(lot.LotNumber), Html(lot.Field(5)),
                 Html(lot.Field(9)), Html(lot.Field(10)), Html(lot.Field(18)), Html(lot.Field(12)),
                 QString::number(lot.Boxes), Weight(lot.WeightKg, w), Money(lot.MinPrice, w),
                 StateOf(lot, w), done ? Money(lot.SoldPrice, w) : QString(),
                 c.IsOwn(lot) ? Html(lot.BuyerCode) : QString()}));
    });
    return Table({w("Cadran", "Clock"), u"Lot"_s, w("Bateau", "Boat"), w("Espèce", "Species"),
                  w("Taille", "Size"), w("Qualité", "Quality"), w("Présentation", "Presentation"),
                  w("Colis", "Boxes"), w("Poids (kg)", "Weight (kg)"),
                  w("Prix min. (€/kg)", "Min. price (€/kg)"), w("État", "State"),
                  w("Prix (€/kg)", "Price (€/kg)"), w("Votre achat", "Your purchase")},
                 rows, w);
}

QString PerEtpqPage(const Context& c)
{
    struct Group {
        int lots = 0, boxes = 0, sold = 0;
        double weight = 0;
    };
    QMap<QString, Group> groups;
    c.ForEachLot([&](const THallLot& lot) {
        // Every lot is counted whatever its state; only the 'sold' column is limited to sold lots.
        Group& g = groups[Etpq(lot)];
        ++g.lots;
        g.boxes += lot.Boxes;
        g.weight += lot.WeightKg;
        g.sold += lot.Outcome == TLotOutcome::Sold ? 1 : 0;
    });
    QStringList rows;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        rows.append(Row({it.key(), QString::number(it->lots), QString::number(it->boxes),
                         Weight(it->weight, c.w), QString::number(it->sold)}));
    const Words& w = c.w;
    return Table(
        {w("Espèce / taille / présentation / qualité", "Species / size / presentation / quality"),
         u"Lots"_s, w("Colis", "Boxes"), w("Poids (kg)", "Weight (kg)"), w("Vendus", "Sold")},
        rows, w);
}

QString TransactionsPage(const Context& c)
{
    const Words& w = c.w;
    // Without any buyer code the page shows a 'no buyer' line and no table.
    if (c.buyers.isEmpty())
        return u"<p class=\"empty\">%1</p>\n"_s.arg(w("Pas d'acheteur", "No buyer"));
    QStringList rows;
    qint64 total = 0;
    double weight = 0;
    c.ForEachLot([&](const THallLot& lot) {
        if (!c.IsOwn(lot))
            return;
        // SoldPrice is in cents per kilogram, so the amount is in cents, rounded half up. For
        // example, 350 at 12.4 kg gives 4340, shown as '43,40'.
        const auto amount = static_cast<qint64>(lot.SoldPrice * lot.WeightKg + 0.5);
        total += amount;
        weight += lot.WeightKg;
        rows.append(Row({Html(lot.BuyerCode), QString::number(lot.Clock), Html(lot.LotNumber),
                         Html(lot.Field(5)), Etpq(lot), QString::number(lot.Boxes),
                         Weight(lot.WeightKg, w), Money(lot.SoldPrice, w), Money(amount, w)}));
    });
    // The total row is added only after real rows, so an empty result still reaches Table's 'no
    // data' line. The total is the sum of the rounded amounts of each lot.
    if (!rows.isEmpty())
        rows.append(
            Row({w("Total", "Total"), {}, {}, {}, {}, {}, Weight(weight, w), {}, Money(total, w)}));
    return Table(
        {w("Acheteur", "Buyer"), w("Cadran", "Clock"), u"Lot"_s, w("Bateau", "Boat"),
         w("Espèce / taille / présentation / qualité", "Species / size / presentation / quality"),
         w("Colis", "Boxes"), w("Poids (kg)", "Weight (kg)"), w("Prix (€/kg)", "Price (€/kg)"),
         w("Montant (€)", "Amount (€)")},
        rows, w);
}

QString SummaryPage(const Context& c)
{
    struct Group {
        double weight = 0, value = 0, ownWeight = 0, ownValue = 0;
        int low = 0, high = 0;
    };
    QMap<QString, Group> groups;
    c.ForEachLot([&](const THallLot& lot) {
        if (lot.Outcome != TLotOutcome::Sold)
            return;
        Group& g = groups[Etpq(lot)];
        // The first sold lot of a group, recognised because the group's weight is still zero, sets
        // the lowest price; later lots can only lower it.
        g.low = g.weight == 0 ? lot.SoldPrice : std::min(g.low, lot.SoldPrice);
        g.high = std::max(g.high, lot.SoldPrice);
        g.weight += lot.WeightKg;
        g.value += lot.SoldPrice * lot.WeightKg;
        if (c.IsOwn(lot)) {
            g.ownWeight += lot.WeightKg;
            g.ownValue += lot.SoldPrice * lot.WeightKg;
        }
    });
    const Words& w = c.w;
    QStringList rows;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        rows.append(Row({it.key(), Weight(it->weight, w),
                         Money(static_cast<qint64>(it->value / it->weight + 0.5), w),
                         Money(it->low, w), Money(it->high, w), Weight(it->ownWeight, w),
                         it->ownWeight > 0
                             ? Money(static_cast<qint64>(it->ownValue / it->ownWeight + 0.5), w)
                             : QString()}));
    return Table(
        {w("Espèce / taille / présentation / qualité", "Species / size / presentation / quality"),
         w("Poids vendu (kg)", "Weight sold (kg)"), w("Prix moyen (€/kg)", "Average price (€/kg)"),
         w("Prix min. (€/kg)", "Lowest price (€/kg)"),
         w("Prix max. (€/kg)", "Highest price (€/kg)"), w("Vos achats (kg)", "Your purchases (kg)"),
         w("Votre prix moyen (€/kg)", "Your average price (€/kg)")},
        rows, w);
}

QString IndexPage(const Context& c, const QByteArray& path, const TListQuery& query)
{
    QString items;
    for (const PageName& page : kPages) {
        // Each link carries over the auction, the buyer codes and the language, percent-encoded,
        // then names its page inside To.
        QString link = QString::fromLatin1(path) + u"?Auction="_s +
                       QString::fromUtf8(QUrl::toPercentEncoding(query.Value("auction")));
        for (const char* key : {"BuyCode1", "BuyCode2", "Language"})
            link += u"&%1=%2"_s.arg(QString::fromLatin1(key),
                                    QString::fromUtf8(QUrl::toPercentEncoding(query.Value(key))));
        // The page name is not encoded, because TListQuery keeps everything after the first '=' of
        // a pair. So 'To=SelectCrieeVente.asp?url=CatalogueComplete.asp' reads back as
        // 'CatalogueComplete.asp'. The whole link is escaped below so that '&' becomes '&amp;'
        // inside href.
        link += u"&Type=B&To=SelectCrieeVente.asp?url=%1"_s.arg(QString::fromLatin1(page.file));
        items += u"<li><a href=\"%1\">%2</a></li>\n"_s.arg(link.toHtmlEscaped(),
                                                           c.w(page.french, page.english));
    }
    return u"<ul>\n"_s + items + u"</ul>\n"_s;
}

QByteArray Document(const QString& title, const QString& content)
{
    // The two-argument arg fills %1 and %2 in one pass, so a '%1' inside the content is not
    // replaced again. The title appears both in the head and as the heading.
    return (u"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
            u"<style>body{font-family:sans-serif;margin:1em}table{border-collapse:collapse}"
            u"th,td{border:1px solid #999;padding:2px 6px;text-align:left}th{background:#dde}"
            u".empty{font-style:italic}</style></head>\n<body>\n<h1>%1</h1>\n%2</body></html>\n"_s)
        .arg(title, content)
        .toUtf8();
}

} // namespace

TListPages::TListPages(QByteArray path, ClockSource clocks)
    : path_(std::move(path)), clocks_(std::move(clocks))
{
}

THttpAnswer TListPages::Answer(const THttpRequest& request) const
{
    THttpAnswer answer;
    const TListQuery query = TListQuery::Parse(request.Query);
    Context c;
    // The language is read before the path check so that the 404 page already uses it. Any value
    // other than EN, in any case, gives French.
    c.w.english = query.Value("language").compare(u"EN"_s, Qt::CaseInsensitive) == 0;
    if (request.Path != path_) {
        answer.Status = 404;
        answer.Body = Document(c.w("Page introuvable", "Page not found"), {});
        return answer;
    }
    const QString auction = query.Value("auction");
    for (const TAuctionClock* clock : clocks_()) {
        // An empty Auction keeps every clock; otherwise only clocks whose auction code matches
        // without regard to case are kept.
        if (auction.isEmpty() || auction.compare(QString::fromLatin1(clock->Settings().AuctionCode),
                                                 Qt::CaseInsensitive) == 0)
            c.clocks.append(clock);
    }
    for (const char* key : {"BuyCode1", "BuyCode2"}) {
        // Codes are trimmed and converted to Latin-1, and empty or repeated codes are dropped.
        const QByteArray code = query.Value(key).trimmed().toLatin1();
        if (!code.isEmpty() && !c.buyers.contains(code))
            c.buyers.append(code);
    }
    const QString name = query.Page();
    const PageName* page = nullptr;
    for (const PageName& candidate : kPages) {
        if (name.compare(QString::fromLatin1(candidate.file), Qt::CaseInsensitive) == 0)
            page = &candidate;
    }
    // An unknown page name gives a 404, while no name at all falls through to the index.
    if (!name.isEmpty() && !page) {
        answer.Status = 404;
        answer.Body = Document(c.w("Liste pas disponible", "No list available"), {});
        return answer;
    }
    QString title = query.Value("title");
    // A title given in the query takes the place of the page's caption; either one is escaped
    // before it reaches Document.
    if (title.isEmpty())
        title = page ? c.w(page->french, page->english) : c.w("Listes", "Lists");
    QString content;
    switch (page ? page->page : Page::Index) {
    case Page::Index:
        content = IndexPage(c, path_, query);
        break;
    case Page::Complete:
        content = CompletePage(c);
        break;
    case Page::PerEtpq:
        content = PerEtpqPage(c);
        break;
    case Page::Transactions:
        content = TransactionsPage(c);
        break;
    case Page::Summary:
        content = SummaryPage(c);
        break;
    }
    answer.Body = Document(title.toHtmlEscaped(), content);
    return answer;
}

} // namespace farbidder::hall
