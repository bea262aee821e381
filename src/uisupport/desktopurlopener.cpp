/*
 * Passes an address string to QDesktopServices, parsed by QUrl's default mode, and returns whether
 * the desktop accepted it.
 */
#include "uisupport/desktopurlopener.h"

#include <QDesktopServices>
#include <QUrl>

namespace farbidder::display {

bool DesktopUrlOpener::OpenUrl(const QString& url)
{
    return QDesktopServices::openUrl(QUrl(url));
}

} // namespace farbidder::display
