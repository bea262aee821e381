#pragma once

#include <QColor>

class QWidget;

namespace farbidder::display {

// The colours of the clock screen, named as the buyer sees them.
namespace colour {
inline constexpr QColor Black{0, 0, 0};
inline constexpr QColor White{255, 255, 255};
inline constexpr QColor Grey{128, 128, 128};
inline constexpr QColor Red{255, 0, 0};
inline constexpr QColor Green{0, 128, 0};
inline constexpr QColor Lime{0, 255, 0};
inline constexpr QColor Yellow{255, 255, 0};
inline constexpr QColor Orange{0xFF, 0x80, 0x40};
inline constexpr QColor Blue{40, 140, 255};
inline constexpr QColor StatusStrip{48, 48, 48};
inline constexpr QColor Caption{170, 170, 170};
inline constexpr QColor NextLot{60, 230, 60};
inline constexpr QColor CurrentLot{255, 45, 45};
inline constexpr QColor Transaction{225, 225, 225};
} // namespace colour

// Gives a widget its background and text colour. Setting the colours it already has does
// nothing, so status panels that are told the same state at every pass never repaint.
void SetColours(QWidget& widget, const QColor& background, const QColor& text);

} // namespace farbidder::display
