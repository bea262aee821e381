// The log-in and the log-out against the hall: the central system's answers, the version check,
// the lines that do not answer.
#include "common/eventloop.h"
#include "loginrig.h"
#include "serverdata/dataservermodule.h"

#include <QMenu>

namespace farbidder::test {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Each case of a table is named by its name field.
struct {
    // Returns the case's name field, so gtest names each instance, for example ".../ClocksOpen",
    // instead of by its index.
    template <typename Case> std::string operator()(const ::testing::TestParamInfo<Case>& c) const
    {
        return c.param.name;
    }
} CaseName;

// A failing case names itself by its name field as well.
template <typename Case>
requires requires(const Case& c)
{
    // The constraint admits only case types with a name member, so this overload applies to the
    // case structs of this namespace.
    c.name;
}
// gtest calls PrintTo through argument lookup when it prints a failing parameter; without it the
// struct would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class LoginTest : public LoginHallTest {
protected:
    // The hall's status text sits between the fixed prefix and the carriage-return suffix; an
    // empty status, as for an unanswered join, joins the two parts directly.
    static QString Failure(const QString& status)
    {
        return u"warning: Connexion pas réussie"_s + status + u"\rVérifier configuration "_s;
    }
    // A running timer with a 30-second interval means the client is watching its line; after
    // log-out or a refusal that timer is gone or stopped.
    static bool Watching(const LoginRig& client)
    {
        const FakeTimers::Timer* checkAlive = client.timers.WithInterval(30000ms);
        return checkAlive && checkAlive->IsActive();
    }
};

struct Accepted {
    const char* name;
    int result;
    bool clocksOpen;
};

class AcceptedLogin : public LoginTest, public ::testing::WithParamInterface<Accepted> {};

TEST_P(AcceptedLogin, LogsInOpensTheDataServerWatchesTheLineAndLogsOut)
{
    Configure(GetParam().result);
    ASSERT_NO_FATAL_FAILURE(StartHall());
    // Closing clocks 1 and 2 before the client connects means no clock is offered at log-in, so
    // none is followed.
    if (!GetParam().clocksOpen) {
        hall_->Execute(u"close 1"_s);
        hall_->Execute(u"close 2"_s);
    }
    auto client = NewClient();
    client->forms.Passwords = {u"MAREE"_s};
    ASSERT_TRUE(client->LogIn());

    // A single prompt and no message show that the first attempt was accepted.
    EXPECT_EQ(client->forms.Asked, 1);
    EXPECT_TRUE(client->prompter.shown.isEmpty())
        << client->prompter.shown.join(u'\n').toStdString();
    ASSERT_TRUE(client->klok.LoggedIn);
    EXPECT_TRUE(client->login.Connected());
    // The hall logs this build's version, 1040300, the same number the version-check cases compare
    // against.
    EXPECT_EQ(HallLog(u"log-in of ACH1001 (version 1040300) accepted"_s).size(), 1);
    EXPECT_EQ(client->screen.CentralStatus, u"Ok"_s);
    EXPECT_EQ(client->klok.Login.OwnBuyerNetworkId, "ACH1001");
    EXPECT_EQ(client->klok.Login.CentralNetworkId, config_.Central.NetworkId);
    EXPECT_EQ(client->klok.Login.CentralAddress, config_.Central.Address.toLatin1());
    EXPECT_EQ(client->klok.Engine().MyBuyerClusterID, "ACH1001");
    EXPECT_TRUE(Watching(*client));
    // The data server named in the answer gives the list pages' address.
    EXPECT_TRUE(client->asta.AstaConnection.Active());
    EXPECT_EQ(client->asta.ListBaseUrl(), u"http://%1:8080/lists/list.asp?Auction=TAV"_s.arg(
                                              QString::fromLatin1(Address(block_, 4))));
    EXPECT_EQ(client->forms.Progress,
              (QStringList{u"Connexion en cours"_s, u"Connexion en cours avec base de données"_s}));
    // With a clock open, the first one offered is followed.
    const int followed = GetParam().clocksOpen ? 1 : 0;
    // The clock is switched after LogIn returns, so waitUntil runs the event loop until the
    // expected index appears.
    EXPECT_TRUE(waitUntil([&] { return client->screen.ActiveClock == followed; }));

    // Log-out must undo what log-in set up: one log-out at the hall, the watch timer stopped, the
    // network info emptied and the clock-switch menu hidden.
    ASSERT_TRUE(client->LogOut());
    EXPECT_TRUE(waitUntil([&] { return !HallLog(u"ACH1001 logged out"_s).isEmpty(); }));
    EXPECT_EQ(logouts_, 1);
    EXPECT_FALSE(client->klok.LoggedIn);
    EXPECT_FALSE(client->login.Connected());
    EXPECT_FALSE(Watching(*client));
    EXPECT_EQ(client->klok.Component().NetworkInfo().Count(), 0);
    EXPECT_FALSE(client->window.findChild<QMenu*>(u"mnuKlokwissel"_s)->menuAction()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Results, AcceptedLogin,
                         ::testing::Values(Accepted{"ClocksOpen", 1, true},
                                           Accepted{"NoClockOpen", 2, false}),
                         CaseName);

// result and the buyer and password fields pick the refusal; loginStatus is the text inside the
// warning and centralStatus the code shown on screen.
struct Refusal {
    const char* name;
    int result;
    const char* buyer;
    const char* password;
    const char* loginStatus;
    const char* centralStatus;
};

class RefusedLogin : public LoginTest, public ::testing::WithParamInterface<Refusal> {};

// Refused, the buyer is told why and asked again; he was never logged in, so nothing is logged
// out, but the screen and the lines are reset.
TEST_P(RefusedLogin, TellsWhyAndAsksAgain)
{
    const Refusal& refusal = GetParam();
    // Every buyer except ACH1002 may log in, which is what makes the LoginDisabled case refuse.
    hall::THallConfig& config = Configure(10 + refusal.result);
    for (hall::THallBuyer& buyer : config.Buyers)
        buyer.LoginEnabled = buyer.NetworkId != "ACH1002";
    ASSERT_NO_FATAL_FAILURE(StartHall());
    std::unique_ptr<LoginRig> first;
    // For AlreadyLoggedIn, a first client logs in as ACH1001, so the second log-in with the same
    // id is refused and the hall logs two log-ins for that buyer.
    if (refusal.result == 3) {
        first = NewClient(6);
        first->forms.Passwords = {u"MAREE"_s};
        ASSERT_TRUE(first->LogIn());
        ASSERT_TRUE(first->klok.LoggedIn);
    }
    auto client = NewClient(5, QString::fromLatin1(refusal.buyer));
    client->forms.Passwords = {QString::fromLatin1(refusal.password)};
    ASSERT_TRUE(client->LogIn());

    // Two prompts show that the form was shown again after the refusal.
    EXPECT_EQ(client->forms.Asked, 2);
    EXPECT_EQ(client->prompter.shown, QStringList{Failure(QString::fromUtf8(refusal.loginStatus))});
    EXPECT_EQ(client->screen.CentralStatus, QString::fromLatin1(refusal.centralStatus));
    EXPECT_FALSE(client->klok.LoggedIn);
    EXPECT_FALSE(client->login.Connected());
    EXPECT_EQ(HallLog(u"log-in of %1"_s.arg(QString::fromLatin1(refusal.buyer))).size(),
              refusal.result == 3 ? 2 : 1);
    EXPECT_EQ(logouts_, 0);
    // IndexOf returns -1 for a call never made, so these checks require that the screen was
    // cleared and the lost connection shown.
    EXPECT_GE(client->screen.IndexOf(u"ClearScreen()"_s), 0);
    EXPECT_GE(client->screen.IndexOf(u"ShowConnectionLost()"_s), 0);
    EXPECT_EQ(client->klok.Component().NetworkInfo().Count(), 0);
    EXPECT_TRUE(client->klok.Component().LocalAddress().isEmpty());
    EXPECT_FALSE(Watching(*client));
}

INSTANTIATE_TEST_SUITE_P(
    Results, RefusedLogin,
    ::testing::Values(
        Refusal{"AlreadyLoggedIn", 3, "ACH1001", "MAREE", "(ACHETEUR DEJA CONNECTE)", "DCI"},
        Refusal{"UnknownBuyer", 4, "ACH9999", "MAREE", "(Mauvais id réseau)", "NCI"},
        Refusal{"WrongPassword", 5, "ACH1001", "FAUX", "(Mauvais mot de passe)", "NPW"},
        Refusal{"LoginDisabled", 6, "ACH1002", "CRIEE", "", "--"}),
    CaseName);

// current and work are the versions the hall announces, compared with 1040300; answers are queued
// replies to the prompter; asked picks question or information; updates means the address is
// opened and the program ends.
struct Versions {
    const char* name;
    int block;
    int current;
    int work;
    std::deque<bool> answers;
    bool asked;
    bool updates;
};

class VersionCheck : public LoginTest, public ::testing::WithParamInterface<Versions> {};

// This build is 1040300. Taking the new version opens its address and ends the program without
// a log-out; declining it logs in.
TEST_P(VersionCheck, ForcesOrOffersTheNewVersion)
{
    const Versions& versions = GetParam();
    hall::THallConfig& config = Configure(versions.block);
    config.Central.CurrentVersion = versions.current;
    config.Central.WorkVersion = versions.work;
    config.Central.UrlNewVersion = "https://updates.example/farbidder.deb";
    ASSERT_NO_FATAL_FAILURE(StartHall());
    auto client = NewClient();
    // Two passwords are queued, yet Asked must stay 1: the version check never leads to a second
    // prompt.
    client->forms.Passwords = {u"MAREE"_s, u"MAREE"_s};
    client->prompter.answers = versions.answers;
    ASSERT_TRUE(client->LogIn());

    QStringList shown;
    if (versions.asked)
        shown << u"question: Il y a une nouveau version de logiciel. Voulez-vous télécharger et "
                 u"installer le logiciel ?"_s;
    else
        shown << u"information: Il y a une nouveau version de logiciel. Téléchargement "
                 u"automatique en cours..."_s;
    EXPECT_EQ(client->prompter.shown, shown);
    EXPECT_EQ(client->opener.Opened, versions.updates
                                         ? QStringList{u"https://updates.example/farbidder.deb"_s}
                                         : QStringList());
    // endings counts program ends; logouts_ stays 0 because taking the update ends the program
    // without a log-out.
    EXPECT_EQ(client->endings, versions.updates ? 1 : 0);
    EXPECT_EQ(client->klok.LoggedIn, !versions.updates);
    EXPECT_EQ(client->forms.Asked, 1);
    EXPECT_EQ(logouts_, 0);
}

// WorkVersionGreater: work 1040301 exceeds 1040300, so the update is forced with an information
// message; with only current greater, the buyer is asked, and declining logs in while taking
// updates.
INSTANTIATE_TEST_SUITE_P(
    Answers, VersionCheck,
    ::testing::Values(Versions{"WorkVersionGreater", 20, 0, 1040301, {}, false, true},
                      Versions{
                          "CurrentGreaterDeclined", 21, 1040301, 1040300, {false}, true, false},
                      Versions{"CurrentGreaterTaken", 22, 1040301, 1040300, {true}, true, true}),
    CaseName);

// The central system never answers the join ("_UCC"): the client learns no address of its own
// and sends no log-in.
TEST_F(LoginTest, NoLocalAddressInTimeSendsNoLogIn)
{
    Configure(25);
    ASSERT_NO_FATAL_FAILURE(StartHall());
    // This hall command leaves the client's join unanswered, and the shorter wait ends the attempt
    // sooner.
    hall_->Execute(u"fault join ACH1001 on"_s);
    auto client = NewClient();
    client->waitTime = 300ms;
    client->forms.Passwords = {u"MAREE"_s};
    ASSERT_TRUE(client->LogIn());

    EXPECT_FALSE(HallLog(u"join of ACH1001 left unanswered"_s).isEmpty());
    // logins_ stays 0: without a local address no log-in reaches the hall.
    EXPECT_EQ(logins_, 0);
    EXPECT_EQ(client->prompter.shown, QStringList{Failure({})});
    EXPECT_EQ(client->forms.Asked, 2);
    EXPECT_FALSE(client->klok.LoggedIn);
}

// expectedPort is the port the connection ends up using: 2001 from the answer, or 9000 when the
// address names none.
struct DataServerAnswer {
    const char* name;
    int block;
    const char* port; // appended to the address given in the log-in response
    int expectedPort;
};

class SilentDataServer : public LoginTest,
                         public ::testing::WithParamInterface<DataServerAnswer> {};

// Nothing answers at the data server's address: the buyer is warned and stays logged in, without
// list pages.
TEST_P(SilentDataServer, WarnsAndStaysLoggedInWithoutLists)
{
    hall::THallConfig& config = Configure(GetParam().block);
    // Address(block_, 7) is the data server address in this hall where nothing answers; the case's
    // port text is appended to it, or nothing.
    const QByteArray silent = Address(block_, 7);
    config.DataServer.PublicAddress = silent + GetParam().port;
    ASSERT_NO_FATAL_FAILURE(StartHall());
    auto client = NewClient();
    client->waitTime = 1000ms;
    client->forms.Passwords = {u"MAREE"_s};
    ASSERT_TRUE(client->LogIn());

    EXPECT_EQ(client->prompter.shown,
              QStringList{u"warning: A connection with the asta-server could not be established. "
                          u"\r\nPlease contact the system administrator."_s});
    EXPECT_EQ(client->forms.Closed, 1);
    EXPECT_TRUE(client->klok.LoggedIn);
    EXPECT_TRUE(client->login.Connected());
    EXPECT_TRUE(Watching(*client));
    EXPECT_TRUE(client->asta.ListBaseUrl().isEmpty());
    // Only the host part is kept; with no port given the connection uses 9000, while
    // SplitDataServerAddress itself returns 0, as the last test shows.
    EXPECT_EQ(client->klok.Login.DataServerHost, silent);
    EXPECT_EQ(client->asta.AstaConnection.Address(), QString::fromLatin1(silent));
    EXPECT_EQ(client->asta.AstaConnection.Port(), GetParam().expectedPort);
}

INSTANTIATE_TEST_SUITE_P(Addresses, SilentDataServer,
                         ::testing::Values(DataServerAnswer{"WithPort", 26, ":2001", 2001},
                                           DataServerAnswer{"WithoutPort", 27, "", 9000}),
                         CaseName);

// entries is the phone book, lineUp adds a connected line for "Modem B", and lines are the
// messages expected about dial-up lines.
struct DialUp {
    const char* name;
    int block;
    QStringList entries;
    bool lineUp;
    QStringList lines;
    bool loggedIn;
};

class DialUpStep : public LoginTest, public ::testing::WithParamInterface<DialUp> {};

// Asked to dial first: a line of the chosen entry that is already up is taken over without
// dialling; without a line there is no log-in at all.
TEST_P(DialUpStep, LogsInOnlyOverALineThatIsUp)
{
    const DialUp& dialUp = GetParam();
    Configure(dialUp.block);
    ASSERT_NO_FATAL_FAILURE(StartHall());
    auto client = NewClient();
    client->settings.UseDialupConnection = u"1"_s;
    client->login.DialUpEntry = u"Modem B"_s;
    client->phoneBook.Entries = dialUp.entries;
    // The active line belongs to the chosen entry, so it is taken over; Dials stays 0 in both
    // cases because nothing is dialled.
    if (dialUp.lineUp)
        client->phoneBook.Active = {
            {u"line-1"_s, u"Modem B"_s, support::dialstate::Connected, 0, u"ppp"_s, u"ppp0"_s}};
    client->forms.Passwords = {u"MAREE"_s};
    ASSERT_TRUE(client->LogIn());

    // dialUpLines is empty when a line is taken over, and holds the not-found message when the
    // phone book is empty.
    EXPECT_EQ(client->dialUpLines, dialUp.lines);
    EXPECT_EQ(client->phoneBook.Dials, 0);
    EXPECT_EQ(client->klok.LoggedIn, dialUp.loggedIn);
    EXPECT_EQ(logins_, dialUp.loggedIn ? 1 : 0);
    EXPECT_EQ(client->forms.Asked, 1);
    EXPECT_TRUE(client->prompter.shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DialUpStep,
    ::testing::Values(DialUp{"AlreadyUp", 23, {u"Modem A"_s, u"Modem B"_s}, true, {}, true},
                      DialUp{
                          "NoEntries", 24, {}, false, {u"No dialup lines were found!"_s}, false}),
    CaseName);

// The host is kept in each case; the port is kept only when it is a number, as in ":2001", while
// ":port" and ":70000" give 0, and an empty address gives an empty host and 0.
TEST(DataServerAddress, HostAndPortWhenThereIsOne)
{
    struct Case {
        QByteArray address;
        QByteArray host;
        int port;
    };
    for (const Case& c : {Case{"10.0.0.5:2001", "10.0.0.5", 2001}, Case{"10.0.0.5", "10.0.0.5", 0},
                          Case{"10.0.0.5:port", "10.0.0.5", 0},
                          Case{"10.0.0.5:70000", "10.0.0.5", 0}, Case{"", "", 0}}) {
        const app::TDataServerAddress split = app::SplitDataServerAddress(c.address);
        EXPECT_EQ(split.Host, c.host) << c.address.constData();
        EXPECT_EQ(split.Port, c.port) << c.address.constData();
    }
}

} // namespace
} // namespace farbidder::test
