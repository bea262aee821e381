#pragma once

#include <QString>
#include <array>

namespace farbidder::app {

// A list page of the main window's list menu: the menu item, the window's title and the part of
// the address that names the page on the list server.
struct TListPage {
    QString MenuItem;
    QString Title;
    QString PagePart;
};

// In menu order: the complete catalogue, the catalogue by species, the buyer's transactions and
// the summary of average prices.
const std::array<TListPage, 4>& ListPages();

// The list server's code of a LANGUAGE value: "FR", "EN", "DU", "ES", empty for any other.
QString ListLanguageCode(int language);

// The buyer ids of both clocks and the language go to the list server with the page.
QString ListPageAddress(const QString& listBaseUrl, const QString& buyCode1,
                        const QString& buyCode2, int language, const TListPage& page);

} // namespace farbidder::app
