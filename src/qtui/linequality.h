#pragma once

#include "uisupport/screencolours.h"

namespace farbidder::display {

// How the line panel shows a line quality: 0 no clock followed, 1 good .. 4 bad.
struct TLineQualityLook {
    QColor Panel;
    QColor Text;
    const char* Caption;
};

inline TLineQualityLook LineQualityLook(int quality)
{
    switch (quality) {
    case 0:
        return {colour::Grey, colour::Black, "--"};
    case 1:
        return {colour::Lime, colour::Black, "OK"};
    case 2:
        return {colour::Yellow, colour::Black, "MOYENNE"};
    case 3:
        return {colour::Orange, colour::Black, "POUVRE"};
    case 4:
        return {colour::Red, colour::Yellow, "MAUVAIS"};
    default:
        return {colour::Red, colour::White, "--"};
    }
}

} // namespace farbidder::display
