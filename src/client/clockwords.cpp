/*
 * Holds the clock controller's fixed message texts in every language column and hands them out as
 * one flat list. Each message takes six consecutive entries: a key beginning with '@', then its
 * text for each of the kKlokLanguages columns in the header's order. The list is therefore a table
 * with a stride of kKlokLanguages + 1, and with eleven messages it has 66 entries.
 */
#include "client/clockwords.h"

namespace farbidder::app {

using namespace Qt::StringLiterals;

// Builds a new list on every call. The key of message n (counted from 0) sits at index 6n, and its
// text for column c (1 to 5) sits at 6n + c. For example, @msgWrongPassword is message 4, so its
// key is at 24 and its English text, the second column, is at 26. Columns 1 and 4 repeat the same
// French text for every message except @msgNewVersion2, whose fourth text is worded differently.
// Adjacent literals join into one entry, so a text split over two lines counts once.
QStringList KlokWords()
{
    // Key, then French, English, Polish, French, Dutch. The English texts are the ones buyers
    // have always seen, spelling included.
    return {
        u"@msgBadConnection"_s,
        u"Mauvais connection, connection sera terminée"_s,
        u"Bad connection, for safety reasons this session will be closed."_s,
        u"Złe połączenie, ze względów bezpieczeństwa ta sesja zostanie zamknięta."_s,
        u"Mauvais connection, connection sera terminée"_s,
        u"Slechte verbinding, om veiligheidsredenen wordt deze sessie afgesloten."_s,

        u"@NoGEFound"_s,
        u"Problem de connection"_s,
        u"No gateway engine found for this clock."_s,
        u"Nie znaleziono bramki (gateway engine) dla tego zegara."_s,
        u"Problem de connection"_s,
        u"Geen gateway engine gevonden voor deze klok."_s,

        u"@msgBuyerAlreadyLoggedIn"_s,
        u"(ACHETEUR DEJA CONNECTE)"_s,
        u"(Buyer already logged in)"_s,
        u"(Kupujący jest już zalogowany)"_s,
        u"(ACHETEUR DEJA CONNECTE)"_s,
        u"(Koper is al ingelogd)"_s,

        u"@msgWrongClusterID"_s,
        u"(Mauvais id réseau)"_s,
        u"(Wrong clusterId)"_s,
        u"(Błędny clusterId)"_s,
        u"(Mauvais id réseau)"_s,
        u"(Verkeerde clusterId)"_s,

        u"@msgWrongPassword"_s,
        u"(Mauvais mot de passe)"_s,
        u"(Wrong password)"_s,
        u"(Błędne hasło)"_s,
        u"(Mauvais mot de passe)"_s,
        u"(Verkeerd wachtwoord)"_s,

        u"@msgNewVersion1"_s,
        u"Il y a une nouveau version de logiciel. Téléchargement automatique en cours..."_s,
        u"There's a new version available and will be downloaded please Choose 'open'  when "
        u"prompted."_s,
        u"Dostępna jest nowa wersja, która zostanie teraz pobrana. Gdy pojawi się pytanie, "
        u"wybierz 'Otwórz'."_s,
        u"Il y a une nouveau version de logiciel. Téléchargement automatique en cours..."_s,
        u"Er is een nieuwe versie beschikbaar die nu wordt gedownload. Kies 'Openen' wanneer "
        u"daarom gevraagd wordt."_s,

        u"@msgNewVersion2"_s,
        u"Il y a une nouveau version de logiciel. Voulez-vous télécharger et installer le "
        u"logiciel ?"_s,
        u"There's a new version, do you want to update?"_s,
        u"Dostępna jest nowa wersja, czy chcesz ją zainstalować?"_s,
        u"Il y a une nouveau version de logiciel. Voulez vous installer le téléchargé ?"_s,
        u"Er is een nieuwe versie, wilt u deze installeren?"_s,

        u"@ForcedLogoff"_s,
        u"Vous êtez déconnecté par le system."_s,
        u"You have been logged out by the auction, please try again later."_s,
        u"Zostałeś wylogowany przez aukcję, spróbuj ponownie później."_s,
        u"Vous êtez déconnecté par le system."_s,
        u"U wordt uitgelogd door de veiling, probeer eventueel later opnieuw."_s,

        u"@OutOfSync"_s,
        u"Le logiciel n'est synchronisé. Pas possible d'acheter."_s,
        u"The Application is outof sync with the central system, you are being disconnected, "
        u"please try again later."_s,
        u"Aplikacja nie jest zsynchronizowana z systemem centralnym, zostajesz rozłączony, "
        u"spróbuj ponownie później."_s,
        u"Le logiciel n'est synchronisé. Pas possible d'acheter."_s,
        u"De applicatie loopt niet synchroon met het centrale systeem, u wordt afgemeld, "
        u"probeer het later opnieuw."_s,

        u"@Yes"_s,
        u"Oui"_s,
        u"Yes"_s,
        u"Tak"_s,
        u"Oui"_s,
        u"Ja"_s,

        u"@No"_s,
        u"Non"_s,
        u"No"_s,
        u"Nie"_s,
        u"Non"_s,
        u"Nee"_s,
    };
}

} // namespace farbidder::app
