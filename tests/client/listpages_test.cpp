/*
 * Checks each list-page menu entry's title and the address built for it: the base, both buyer
 * codes, a language code, the buyer type, and the page to open through SelectCrieeVente.asp with
 * its escaped title.
 */
#include "client/listpages.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using farbidder::app::ListPageAddress;
using farbidder::app::ListPages;

namespace {

const QString kBase = u"http://127.0.50.4:8080/lists/Login.asp?Auction=ZQ"_s;

TEST(ListPages, AddressOfEveryMenuItemInEveryLanguage)
{
    struct Case {
        int page;
        int language;
        QString title;
        QString address;
    };
    const QString buyers = kBase + u"&BuyCode1=5101&BuyCode2=5102&Language="_s;
    // Languages 1 to 4 give FR, EN, DU and ES, while 0 and 5, outside that range, leave Language=
    // empty. The fourth title's é is escaped as the single Latin-1 byte %E9, and the escaped
    // titles differ from the shown ones.
    const Case cases[] = {
        {0, 1, u"Catalogue complet"_s,
         buyers + u"FR&Type=B&To=SelectCrieeVente.asp?url=CatalogueComplete.asp"
                  u"&title=Catalogue%20Complet"_s},
        {1, 2, u"Catalogue par ETPQ"_s,
         buyers + u"EN&Type=B&To=SelectCrieeVente.asp?url=CataloguePerETPQ.asp"
                  u"&title=Catalogue%20par%20ETPQ"_s},
        {2, 3, u"Liste des transactions"_s,
         buyers + u"DU&Type=B&To=SelectCrieeVente.asp?url=PrintTransactionsPerBuyer.asp"
                  u"&title=Liste%20Transactions"_s},
        {3, 4, u"Récapitulatif des prix moyen"_s,
         buyers + u"ES&Type=B&To=SelectCrieeVente.asp?url=RecapitulatifBuyer.asp"
                  u"&title=R%E9capitulatif%20des%20prix%20moyen"_s},
        {2, 0, u"Liste des transactions"_s,
         buyers + u"&Type=B&To=SelectCrieeVente.asp?url=PrintTransactionsPerBuyer.asp"
                  u"&title=Liste%20Transactions"_s},
        {0, 5, u"Catalogue complet"_s,
         buyers + u"&Type=B&To=SelectCrieeVente.asp?url=CatalogueComplete.asp"
                  u"&title=Catalogue%20Complet"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << ", language " << c.language);
        // ListPages() is indexed directly, so every page number here must lie within its entries.
        const auto& page = ListPages()[c.page];
        EXPECT_EQ(page.Title, c.title);
        EXPECT_EQ(ListPageAddress(kBase, u"5101"_s, u"5102"_s, c.language, page), c.address);
    }
}

} // namespace
