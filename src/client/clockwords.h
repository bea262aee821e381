#pragma once

#include <QStringList>

namespace farbidder::app {

// The clock controller's messages in its five language columns: French, English, Polish,
// French, Dutch.
constexpr int kKlokLanguages = 5;
QStringList KlokWords();

} // namespace farbidder::app
