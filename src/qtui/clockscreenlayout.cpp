/*
 * Builds the widget tree of the clock screen and scales its fonts. TBuilder creates every text
 * widget through Styled, which records the widget and its font for a 1024 x 768 screen in
 * TClockScreenWidgets::Fonts. BuildClockScreen stacks the five areas by fixed stretch shares, with
 * thin separators between them. The next-lots table and the transactions table share LotTable,
 * which places each record field in its screen column. On each resize, ScaleFonts derives every
 * widget's font from its recorded base size, shrinking the price further so that its widest text
 * fits.
 */
#include "qtui/clockscreenlayout.h"

#include "uisupport/fittedlabel.h"
#include "uisupport/indicatordot.h"
#include "uisupport/pricelabel.h"
#include "uisupport/screencolours.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>

namespace farbidder::display {

using namespace Qt::StringLiterals;

namespace {

// Font sizes in pixels on a 1024 x 768 screen.
namespace px {
constexpr int Caption = 13;
constexpr int StatusPanel = 17;
constexpr int Header = 26;
constexpr int Heading = 14;
constexpr int NextLot = 19;
constexpr int PriceCaption = 17;
// This is by far the largest size; ScaleFonts may shrink it further so that WidestPrice fits the
// label's width.
constexpr int Price = 165;
// Prices up to 999.99 per kilo fit.
constexpr char WidestPrice[] = "888.88";
constexpr int PriceSide = 28;
constexpr int PriceSideCaption = 15;
constexpr int Lot = 32;
constexpr int LotDetail = 18;
constexpr int Transaction = 17;
constexpr int Message = 22;
} // namespace px

// Left, top, right and bottom margins in pixels. Unlike the fonts, these do not scale with the
// screen.
constexpr QMargins AreaMargins{8, 2, 8, 2};

// A thin line between two areas.
QWidget* Separator()
{
    // A fixed 2 px height with no stretch, so the line keeps its height however the screen is
    // sized. Text and background share one colour, giving a solid bar.
    auto* line = new QWidget;
    line->setFixedHeight(2);
    line->setAutoFillBackground(true);
    SetColours(*line, colour::StatusStrip, colour::StatusStrip);
    return line;
}

// Record fields (lot, boat, species, size, quality, presentation, boxes, weight, buyer, price)
// and the column each is shown in: the columns follow the headings, boat first.
constexpr std::array<int, 10> FieldColumn{2, 0, 1, 3, 4, 5, 6, 7, 8, 9};
// Indexed by record field and used in cell object names; "lot" in row 1 of the "lt" table gives
// "lt1lot".
constexpr std::array<const char*, 10> FieldName{"lot",  "bateau", "espece", "taille",   "qualite",
                                                "pres", "bac",    "poids",  "acheteur", "prix"};
// Indexed by screen column, not by field.
const std::array<QString, 10> ColumnHeading{u"Bateau"_s,   u"Espèce"_s, u"Lot"_s,   u"T."_s,
                                            u"Q."_s,       u"Pr."_s,    u"Cond."_s, u"Poids"_s,
                                            u"Acheteur"_s, u"Prix"_s};
// Shares of the width of the lot tables' columns, in column order.
constexpr std::array<int, 10> ColumnShare{20, 17, 7, 5, 5, 11, 6, 9, 12, 8};

// Fills in the widget pointers of one TClockScreenWidgets as each area is built. BuildClockScreen
// calls the area methods in screen order.
class TBuilder {
public:
    explicit TBuilder(TClockScreenWidgets& widgets) : widgets_(widgets) {}

    // Names the widget, gives it its colours and its font, and lets the layout give it its share
    // of the screen: a text never asks for room.
    template <typename Widget>
    Widget* Styled(Widget* widget, const QString& name, int pixelSize, bool bold,
                   const QColor& text, const QColor& background)
    {
        widget->setObjectName(name);
        // The size hint is ignored in both directions, so only the layout's stretch shares decide
        // the widget's size.
        widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        widget->setAutoFillBackground(true);
        SetColours(*widget, background, text);
        QFont font = widget->font();
        font.setPixelSize(pixelSize);
        font.setBold(bold);
        widget->setFont(font);
        // Every styled widget gets an entry with no widest text. Price sets WidestText on the
        // entry just appended, so nothing may be styled in between.
        widgets_.Fonts.append({widget, font, QString()});
        return widget;
    }
    QLabel* Text(const QString& name, int pixelSize, bool bold, const QColor& text,
                 const QColor& background, Qt::Alignment alignment = Qt::AlignCenter)
    {
        auto* label = Styled(new TFittedLabel, name, pixelSize, bold, text, background);
        label->setAlignment(alignment);
        label->setTextFormat(Qt::PlainText);
        return label;
    }
    QLabel* Value(const char* name, int pixelSize, const QColor& text,
                  Qt::Alignment alignment = Qt::AlignCenter)
    {
        // Values are always bold on black.
        return Text(QString::fromLatin1(name), pixelSize, true, text, colour::Black, alignment);
    }
    QLabel* Caption(const QString& caption, int pixelSize, const QColor& background = colour::Black,
                    Qt::Alignment alignment = Qt::AlignCenter)
    {
        // Captions are not bold and get no object name; callers that need one set it afterwards,
        // as lblMPB does.
        QLabel* label = Text(QString(), pixelSize, false, colour::Caption, background, alignment);
        label->setText(caption);
        return label;
    }

    QWidget* StatusStrip();
    QLayout* NextLots();
    QLayout* Price();
    QLayout* CurrentLot();
    QLayout* Transactions();

private:
    template <std::size_t Fields>
    QGridLayout* LotTable(std::array<std::array<QLabel*, Fields>, 3>& rows, const char* prefix,
                          int pixelSize, const QColor& colour);

    TClockScreenWidgets& widgets_;
};

// The shares total 116. A box layout gives no room to hidden widgets, so the visible widgets split
// the width by their own shares. pnlVeiling is hidden here, and lblMPB and pnlMPB are hidden by
// the screen until it shows in slave mode.
QWidget* TBuilder::StatusStrip()
{
    auto* strip = new QWidget;
    strip->setObjectName(u"pnlStatus"_s);
    strip->setAutoFillBackground(true);
    SetColours(*strip, colour::StatusStrip, colour::Caption);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(4);
    auto add = [row](QWidget* widget, int share) { row->addWidget(widget, share); };
    auto panel = [this](const char* name) {
        return Text(QString::fromLatin1(name), px::StatusPanel, true, colour::White, colour::Red);
    };
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    add(Caption(u"ZEPH"_s, px::Caption, colour::StatusStrip, right), 5);
    add(widgets_.pnlVE = panel("pnlVE"), 9);
    add(Caption(u"Line"_s, px::Caption, colour::StatusStrip, right), 5);
    add(widgets_.pnlGE = panel("pnlGE"), 11);
    add(Caption(u"Buyer"_s, px::Caption, colour::StatusStrip, right), 5);
    add(widgets_.pnlownbuyerid = panel("pnlownbuyerid"), 9);
    add(widgets_.LblAuction =
            Text(u"LblAuction"_s, px::Header, true, colour::Blue, colour::StatusStrip),
        30);
    add(widgets_.LblVente =
            Text(u"LblVente"_s, px::Header, true, colour::Yellow, colour::StatusStrip),
        16);
    add(widgets_.pnlVeiling = panel("pnlVeiling"), 10);
    widgets_.pnlVeiling->hide();
    add(widgets_.lblMPB = Caption(u"MPB"_s, px::Caption, colour::StatusStrip, right), 4);
    widgets_.lblMPB->setObjectName(u"lblMPB"_s);
    add(widgets_.pnlMPB = Text(u"pnlMPB"_s, px::StatusPanel, true, colour::Black, colour::Lime),
        12);
    return strip;
}

template <std::size_t Fields>
QGridLayout* TBuilder::LotTable(std::array<std::array<QLabel*, Fields>, 3>& rows,
                                const char* prefix, int pixelSize, const QColor& colour)
{
    // Row 0 holds the headings and rows 1 to 3 the records, stretched 3 to 4 each. A table with
    // fewer fields simply leaves the higher columns out.
    auto* grid = new QGridLayout;
    grid->setContentsMargins(AreaMargins);
    grid->setSpacing(0);
    for (std::size_t field = 0; field < Fields; ++field) {
        const int column = FieldColumn[field];
        grid->addWidget(Caption(ColumnHeading[column], px::Heading), 0, column);
        grid->setColumnStretch(column, ColumnShare[column]);
    }
    grid->setRowStretch(0, 3);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t field = 0; field < Fields; ++field) {
            // The name is prefix, then row number from 1, then field name: row 2's buyer in the
            // "lt" table becomes "lt2acheteur".
            const QString name = QString::fromLatin1(prefix) + QString::number(row + 1) +
                                 QLatin1StringView(FieldName[field]);
            const int column = FieldColumn[field];
            rows[row][field] = Text(name, pixelSize, true, colour, colour::Black,
                                    column <= 1 || column == 8 ? left : Qt::AlignCenter);
            grid->addWidget(rows[row][field], int(row) + 1, column);
        }
        grid->setRowStretch(int(row) + 1, 4);
    }
    return grid;
}

QLayout* TBuilder::NextLots()
{
    QGridLayout* grid = LotTable(widgets_.NextLots, "nl", px::NextLot, colour::NextLot);
    // The first row has kept the names it was first given.
    widgets_.NextLots[0][0]->setObjectName(u"NL1LOT"_s);
    widgets_.NextLots[0][1]->setObjectName(u"NL1Bateau"_s);
    // A message from the auction lies over the next lots until it is clicked away.
    widgets_.PnlMessage = Text(u"PnlMessage"_s, px::Message, true, colour::Black, colour::White);
    widgets_.PnlMessage->setWordWrap(true);
    widgets_.PnlMessage->setMargin(8);
    // The message spans rows 1 to 3 and all eight columns, covering the values but not the
    // headings. raise puts it above those cells, and it stays hidden until a message arrives.
    grid->addWidget(widgets_.PnlMessage, 1, 0, 3, int(widgets_.NextLots[0].size()));
    widgets_.PnlMessage->raise();
    widgets_.PnlMessage->hide();
    return grid;
}

QLayout* TBuilder::Price()
{
    auto* area = new QHBoxLayout;
    area->setContentsMargins(AreaMargins);
    area->setSpacing(0);

    // The caption takes 1 share of the column's height and the price takes 6.
    auto* price = new QVBoxLayout;
    price->addWidget(Caption(u"Prix  (€/Kg)"_s, px::PriceCaption, colour::Black,
                             Qt::AlignLeft | Qt::AlignVCenter),
                     1);
    // Right-aligned, so the decimal point stays in its place while the price changes.
    widgets_.LblPriceValue =
        Styled(new TPriceLabel, u"LblPriceValue"_s, px::Price, true, colour::Yellow, colour::Black);
    widgets_.LblPriceValue->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // This must follow the Styled call directly, because last() is the entry that Styled just
    // appended.
    widgets_.Fonts.last().WidestText = QString::fromLatin1(px::WidestPrice);
    price->addWidget(widgets_.LblPriceValue, 6);
    // The price column, the side details and the dots take 52, 39 and 9 of the area's width, which
    // totals 100.
    area->addLayout(price, 52);

    auto* side = new QGridLayout;
    side->setSpacing(0);
    side->setHorizontalSpacing(10);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    // Each line puts a right-aligned caption in column 0 and its value in column 1, with its own
    // row stretch.
    auto line = [&](int row, const QString& caption, QLabel* value, int share) {
        side->addWidget(Caption(caption, px::PriceSideCaption, colour::Black, right), row, 0);
        side->addWidget(value, row, 1);
        side->setRowStretch(row, share);
    };
    line(0, u"Bateau"_s,
         widgets_.LblBateauValue = Value("LblBateauValue", px::PriceSide, colour::White, left), 2);
    line(1, u"Prix\nde\nretrait"_s,
         widgets_.LblPrixMinValue = Value("LblPrixMinValue", px::PriceSide, colour::White, left),
         3);
    line(2, u"Acheteur"_s,
         widgets_.LblAcheteurValue = Value("LblAcheteurValue", px::PriceSide, colour::White, left),
         2);
    // The buyer type sits under the buyer, in the value column, with no caption.
    side->addWidget(widgets_.LblTypeAcheteur =
                        Value("LblTypeAcheteur", px::PriceSideCaption, colour::White, left),
                    3, 1);
    side->setRowStretch(3, 1);
    side->setColumnStretch(0, 1);
    side->setColumnStretch(1, 3);
    area->addLayout(side, 39);

    auto* dots = new QVBoxLayout;
    dots->setSpacing(0);
    // One dot per entry of Dots (three), named shpdot1 to shpdot3. They are not created through
    // Styled, so they get no font scaling.
    for (std::size_t dot = 0; dot < widgets_.Dots.size(); ++dot) {
        widgets_.Dots[dot] = new TIndicatorDot;
        widgets_.Dots[dot]->setObjectName(u"shpdot"_s + QString::number(dot + 1));
        dots->addWidget(widgets_.Dots[dot]);
    }
    area->addLayout(dots, 9);
    return area;
}

QLayout* TBuilder::CurrentLot()
{
    auto* grid = new QGridLayout;
    grid->setContentsMargins(AreaMargins);
    grid->setSpacing(0);
    // The shares below sum to 97 over seven columns, so each column takes its share of 97.
    const std::array<std::pair<const char*, QString>, 7> columns{{
        {"LblLotEspece", u"Espèce"_s},
        {"LblLotLot", u"Lot"_s},
        {"LblLotTaille", u"T."_s},
        {"LblLotQualite", u"Q."_s},
        {"LblLotPresentation", u"Pr."_s},
        {"LblLotBacs", u"Cond."_s},
        {"LblLotPoids", u"Poids"_s},
    }};
    constexpr std::array<int, 7> share{30, 10, 7, 7, 17, 10, 16};
    std::array<QLabel*, 7> values{};
    for (int column = 0; column < int(columns.size()); ++column) {
        grid->addWidget(Caption(columns[column].second, px::Heading), 0, column);
        values[column] = Value(columns[column].first, px::Lot, colour::CurrentLot);
        grid->addWidget(values[column], 1, column);
        grid->setColumnStretch(column, share[column]);
    }
    widgets_.LblLotEspece = values[0];
    widgets_.LblLotLot = values[1];
    widgets_.LblLotTaille = values[2];
    widgets_.LblLotQualite = values[3];
    widgets_.LblLotPresentation = values[4];
    widgets_.LblLotBacs = values[5];
    widgets_.LblLotPoids = values[6];

    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    auto detail = [&](const char* name, const QColor& colour) {
        return Value(name, px::LotDetail, colour, left);
    };
    // Row 2 splits the info over columns 0 to 2, the size description over 3 to 4 and the
    // presentation description over 5 to 6. Row 3 gives the specification columns 0 to 4 and the
    // remaining weight 5 to 6.
    grid->addWidget(widgets_.LblLotInfo = detail("LblLotInfo", colour::CurrentLot), 2, 0, 1, 3);
    grid->addWidget(widgets_.lblTailleDesc = detail("lblTailleDesc", colour::CurrentLot), 2, 3, 1,
                    2);
    grid->addWidget(widgets_.lblPresDesc = detail("lblPresDesc", colour::CurrentLot), 2, 5, 1, 2);
    grid->addWidget(widgets_.LblSpecificationValue =
                        detail("LblSpecificationValue", colour::CurrentLot),
                    3, 0, 1, 5);
    grid->addWidget(widgets_.LblPoidsRest = detail("LblPoidsRest", colour::White), 3, 5, 1, 2);
    grid->setRowStretch(0, 3);
    grid->setRowStretch(1, 9);
    grid->setRowStretch(2, 4);
    grid->setRowStretch(3, 4);
    return grid;
}

QLayout* TBuilder::Transactions()
{
    return LotTable(widgets_.Transactions, "lt", px::Transaction, colour::Transaction);
}

} // namespace

// The areas stretch 6, 17, 30, 22 and 17, while the separators keep their fixed height. The
// layouts reparent every widget to `screen`, and the returned struct only points at them.
TClockScreenWidgets BuildClockScreen(QWidget& screen)
{
    TClockScreenWidgets widgets;
    TBuilder builder(widgets);
    auto* areas = new QVBoxLayout(&screen);
    areas->setContentsMargins(0, 0, 0, 0);
    areas->setSpacing(0);
    areas->addWidget(builder.StatusStrip(), 6);
    areas->addLayout(builder.NextLots(), 17);
    areas->addWidget(Separator());
    areas->addLayout(builder.Price(), 30);
    areas->addWidget(Separator());
    areas->addLayout(builder.CurrentLot(), 22);
    areas->addWidget(Separator());
    areas->addLayout(builder.Transactions(), 17);
    return widgets;
}

void ScaleFonts(const QList<TScaledFont>& fonts, QSize screenSize)
{
    // The smaller of the two ratios keeps every text inside its cell on wide and tall screens.
    const qreal scale = std::min(screenSize.width() / 1024.0, screenSize.height() / 768.0);
    for (const TScaledFont& scaled : fonts) {
        QFont font = scaled.Font;
        // Each size is computed from the recorded base font, never from the current one, and is at
        // least 1 px.
        font.setPixelSize(std::max(1, qRound(font.pixelSize() * scale)));
        if (!scaled.WidestText.isEmpty()) {
            // A width of 0, as before the first layout, skips the shrink. Otherwise a widest text
            // of 600 px in a 450 px room cuts the pixel size to 450/600 of its value.
            const int room = scaled.Widget->contentsRect().width();
            const int widest = QFontMetrics(font).horizontalAdvance(scaled.WidestText);
            if (widest > room && room > 0)
                font.setPixelSize(std::max(1, font.pixelSize() * room / widest));
        }
        scaled.Widget->setFont(font);
    }
}

} // namespace farbidder::display
