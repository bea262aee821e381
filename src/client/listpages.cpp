/*
 * Holds the fixed table of the list menu's four pages and builds a page's address. ListPageAddress
 * appends both buyer codes, a language code and the page's own part to the list base address.
 */
#include "client/listpages.h"

#include <QStringList>

namespace farbidder::app {

using namespace Qt::StringLiterals;

const std::array<TListPage, 4>& ListPages()
{
    // This table is a function-local static, so it is built on the first call and every later
    // caller shares it. Each PagePart begins with '&' so that it follows the query built in
    // ListPageAddress directly.
    static const std::array<TListPage, 4> pages{{
        {u"mnulist_apport"_s, u"Catalogue complet"_s,
         u"&Type=B&To=SelectCrieeVente.asp?url=CatalogueComplete.asp&title=Catalogue%20Complet"_s},
        {u"mnulist_apportparETPQ"_s, u"Catalogue par ETPQ"_s,
         u"&Type=B&To=SelectCrieeVente.asp?url=CataloguePerETPQ.asp&title=Catalogue%20par%20ETPQ"_s},
        {u"mnulist_transactions"_s, u"Liste des transactions"_s,
         u"&Type=B&To=SelectCrieeVente.asp?url=PrintTransactionsPerBuyer.asp"
         u"&title=Liste%20Transactions"_s},
        {u"Rcapitulatifdesprixmoyen1"_s, u"Récapitulatif des prix moyen"_s,
         u"&Type=B&To=SelectCrieeVente.asp?url=RecapitulatifBuyer.asp"
         u"&title=R%E9capitulatif%20des%20prix%20moyen"_s},
    }};
    return pages;
}

QString ListLanguageCode(int language)
{
    static const QStringList codes{u"FR"_s, u"EN"_s, u"DU"_s, u"ES"_s};
    // Language values count from 1, so 1 gives "FR" and 4 gives "ES". A value of 0, a negative
    // value or 5 falls outside the list and gives an empty code.
    return language >= 1 && language <= codes.size() ? codes[language - 1] : QString();
}

QString ListPageAddress(const QString& listBaseUrl, const QString& buyCode1,
                        const QString& buyCode2, int language, const TListPage& page)
{
    // The pieces are joined in this order as given. With language 2, the address ends in
    // "&Language=EN" followed by the page part.
    return listBaseUrl + u"&BuyCode1="_s + buyCode1 + u"&BuyCode2="_s + buyCode2 + u"&Language="_s +
           ListLanguageCode(language) + page.PagePart;
}

} // namespace farbidder::app
