/*
 * Supplies the program's picture from a single resource, both as an icon and as a fixed-size SVG
 * widget.
 */
#include "uisupport/logo.h"

#include <QSvgWidget>

namespace farbidder::app {

using namespace Qt::StringLiterals;

namespace {

const QString kPicture = u":/farbidder/resources/farbidder.svg"_s;

} // namespace

QIcon ApplicationIcon()
{
    return QIcon(kPicture);
}

QWidget* NewLogo(int side, QWidget* parent)
{
    // The given parent takes ownership; with no parent, the caller must delete the widget.
    auto* logo = new QSvgWidget(kPicture, parent);
    logo->setObjectName(u"imgLogo"_s);
    // Square and fixed, so layouts cannot stretch it.
    logo->setFixedSize(side, side);
    return logo;
}

} // namespace farbidder::app
