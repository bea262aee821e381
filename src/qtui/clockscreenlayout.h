#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <array>

class QLabel;
class QWidget;

namespace farbidder::display {

class TIndicatorDot;
class TPriceLabel;

// A widget whose font follows the size of the screen: the font's pixel size is the one it has on
// a 1024 x 768 screen. When a widest text is given, the font is made smaller where needed so
// that this text fits the widget's width.
struct TScaledFont {
    QWidget* Widget;
    QFont Font;
    QString WidestText;
};

// The widgets of the clock screen, by the names the buyer's screen has always given them. The
// rows of next lots and transactions hold their cells in the order of a record's fields (lot,
// boat, species, size, quality, presentation, boxes, weight, then buyer and price), whatever
// the order of the columns on the screen.
struct TClockScreenWidgets {
    // Status strip.
    QLabel* pnlVE = nullptr;
    QLabel* pnlGE = nullptr;
    QLabel* pnlownbuyerid = nullptr;
    QLabel* LblAuction = nullptr;
    QLabel* LblVente = nullptr;
    QLabel* pnlVeiling = nullptr;
    QLabel* lblMPB = nullptr;
    QLabel* pnlMPB = nullptr;
    // Next lots, with the message panel over them.
    std::array<std::array<QLabel*, 8>, 3> NextLots{};
    QLabel* PnlMessage = nullptr;
    // Price.
    TPriceLabel* LblPriceValue = nullptr;
    QLabel* LblBateauValue = nullptr;
    QLabel* LblPrixMinValue = nullptr;
    QLabel* LblAcheteurValue = nullptr;
    QLabel* LblTypeAcheteur = nullptr;
    std::array<TIndicatorDot*, 3> Dots{};
    // Current lot.
    QLabel* LblLotEspece = nullptr;
    QLabel* LblLotLot = nullptr;
    QLabel* LblLotTaille = nullptr;
    QLabel* LblLotQualite = nullptr;
    QLabel* LblLotPresentation = nullptr;
    QLabel* LblLotBacs = nullptr;
    QLabel* LblLotPoids = nullptr;
    QLabel* LblLotInfo = nullptr;
    QLabel* LblSpecificationValue = nullptr;
    QLabel* LblPoidsRest = nullptr;
    QLabel* lblTailleDesc = nullptr;
    QLabel* lblPresDesc = nullptr;
    // Last transactions, the most recent first.
    std::array<std::array<QLabel*, 10>, 3> Transactions{};

    QList<TScaledFont> Fonts;
};

// Builds the five areas of the clock screen inside `screen`, top to bottom: status strip, next
// lots, price, current lot, last transactions. Every cell takes a fixed share of the screen
// (its text never moves its neighbours), and every text is drawn on an opaque background, so a
// changed text repaints its own cell and nothing else.
TClockScreenWidgets BuildClockScreen(QWidget& screen);

// Gives every font of the screen its size for a screen of the given size.
void ScaleFonts(const QList<TScaledFont>& fonts, QSize screenSize);

} // namespace farbidder::display
