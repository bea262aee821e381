#pragma once

#include "support/clientupdate.h"

namespace farbidder::display {

// Opens addresses with the desktop's default handler (xdg-open and the like).
class DesktopUrlOpener final : public support::IUrlOpener {
public:
    bool OpenUrl(const QString& url) override;
};

} // namespace farbidder::display
