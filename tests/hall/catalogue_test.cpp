// What the hall reads: catalogue files, configuration files and admin commands. Bad input gets
// an error that names the place and the problem.
#include "hall/admincommands.h"
#include "hall/catalogue.h"
#include "hall/hallconfig.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace farbidder::hall {
namespace {

using namespace Qt::StringLiterals;

// Twenty-six fields split on '#'. The cases below swap one field by index: 1 is the clock (1), 2
// the sale method, 4 the lot number, 5 the boat, 7 and 8 the minimum and starting prices in cents,
// 9 the species, 13 the weight and 14 the box count. The source text is UTF-8, so the 'é' of field
// 0 is two bytes here.
const QByteArray kGoodLine = "Criée de Kesta#1#D#1#101#Ar Mor#GV 1#800#2400#Sole#2#Caisse#Entier#"
                             "24.5#3#SOL#1#2#E#ENT#F#27.7.e#Chalut##2 - 330 à 500 g#Entier";

TEST(Catalogue, TheBuiltInCatalogueIsSoundAndFeedsBothClocks)
{
    QString error;
    const std::optional<TCatalogue> catalogue = LoadCatalogue({}, error);
    ASSERT_TRUE(catalogue) << error.toStdString();
    // Indexed by the lot's clock number as it stands, so slot 0 stays unused; the parser admits
    // only clocks 1 and 2, as a refusal case below shows.
    int clocks[3] = {};
    for (const THallLot& lot : catalogue->Lots)
        ++clocks[lot.Clock];
    EXPECT_GT(clocks[1], 20);
    EXPECT_GT(clocks[2], 10);
}

TEST(Catalogue, ALineBecomesALotInLatin1)
{
    QString error;
    // The '//' line and the blank line must be skipped, and the trailing '\r' must not stick to
    // the last field. 't' is the name that any error would start with.
    const auto catalogue = ParseCatalogue("// comment\n\n" + kGoodLine + "\r\n", u"t"_s, error);
    ASSERT_TRUE(catalogue) << error.toStdString();
    const THallLot& lot = catalogue->Lots.front();
    EXPECT_EQ(lot.LotNumber, "101");
    EXPECT_EQ(lot.MinPrice, 800);
    EXPECT_EQ(lot.StartPrice, 2400);
    EXPECT_EQ(lot.Boxes, 3);
    EXPECT_DOUBLE_EQ(lot.WeightKg, 24.5);
    // The two UTF-8 bytes of 'é' come back as the single Latin-1 byte 0xE9. The literal is split
    // because "\xe9e" would be read as one longer hex escape.
    EXPECT_EQ(lot.Field(0), "Cri\xe9"
                            "e de Kesta");
    // The lot keeps its whole line: 25 separators, so all 26 fields survive into the data sent on.
    EXPECT_EQ(lot.LotData().count('#'), 25);
}

TEST(Catalogue, BadFilesAreRefusedWithLineAndReason)
{
    // Only the named field changes and the other 25 stay valid, so each case breaks exactly one
    // rule.
    const auto replaced = [](int field, const QByteArray& value) {
        QByteArrayList fields = kGoodLine.split('#');
        fields[field] = value;
        return fields.join('#');
    };
    struct Case {
        QByteArray text;
        // Matched as a substring, so a case names only the part that must appear: the file name,
        // the line, the field's index and name, or the reason. For field 8, "800" equals the
        // minimum, so the starting price must lie strictly above it.
        const char* error;
    } cases[] = {
        {"", "t: no lots"},
        {"// only a comment\n", "t: no lots"},
        {"a#b#c", "t, line 1: 3 fields, expected 26"},
        {kGoodLine + "#extra", "line 1: 27 fields"},
        {replaced(1, "3"), "field 1 (clock) must be 1 or 2"},
        {replaced(2, "X"), "field 2 (sale method) must be D or DM"},
        {replaced(4, " "), "field 4 (lot number) is empty"},
        {replaced(5, ""), "field 5 (boat) is empty"},
        {replaced(7, "abc"), "field 7 (minimum price in cents)"},
        {replaced(8, "800"), "field 8 (starting price in cents) must be a whole number above"},
        {replaced(13, "-1"), "field 13 (weight)"},
        {replaced(14, "0"), "field 14 (boxes)"},
        {replaced(9, "Sole|Bar"), "field 9 holds '|'"},
        {replaced(9, "\xe2\x82\xac"), "cannot be sent in 8-bit text"},
        {"\xff\xfe", "t: not UTF-8 text"},
        {kGoodLine + '\n' + kGoodLine, "line 2: lot 101 of clock 1 appears twice"},
    };
    for (const Case& c : cases) {
        QString error;
        // The failing case's expected text is streamed out, so a wrong acceptance shows which rule
        // let it through.
        EXPECT_FALSE(ParseCatalogue(c.text, u"t"_s, error)) << c.error;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
    }
}

TEST(Catalogue, AMissingFileIsNamed)
{
    QString error;
    EXPECT_FALSE(LoadCatalogue(u"/nonexistent/lots.txt"_s, error));
    // The path comes first, as given, followed by ": " and the reason.
    EXPECT_TRUE(error.startsWith(u"/nonexistent/lots.txt: "_s));
}

TEST(HallConfig, AFileOverridesTheDefaultsItNames)
{
    THallConfig config = DefaultHallConfig();
    QString error;
    // Keys the file leaves out keep the defaults: the central port stays 8527, and the clock-2
    // gateway gets network id 2201GE02 without the file naming it. The single entry under "clocks"
    // leaves exactly one gateway.
    ASSERT_TRUE(ReadHallConfig(R"({"central": {"address": "127.0.9.1", "workVersion": 1040300},
        "clocks": [{"clock": 2, "address": "127.0.9.2", "downSpeedMs": 50, "loop": true}],
        "buyers": [{"networkId": "B1", "password": "X", "buyCode": "77", "allowed": false}],
        "floorBuyers": {"count": 2, "eagerness": 0.9, "seed": 5},
        "admin": {"port": 8529}, "commands": ["fault login ACH1001 never"]})",
                               u"f.json"_s, config, error))
        << error.toStdString();
    EXPECT_EQ(config.Central.Address, u"127.0.9.1"_s);
    EXPECT_EQ(config.Central.Port, 8527);
    EXPECT_EQ(config.Central.WorkVersion, 1040300);
    ASSERT_EQ(config.Gateways.size(), 1);
    EXPECT_EQ(config.Gateways[0].Clock.Clock, 2);
    EXPECT_EQ(config.Gateways[0].NetworkId, "2201GE02");
    EXPECT_EQ(config.Gateways[0].Clock.DownSpeedMs, 50);
    EXPECT_TRUE(config.Gateways[0].Clock.Loop);
    ASSERT_EQ(config.Buyers.size(), 1);
    EXPECT_FALSE(config.Buyers[0].Allowed);
    // The buyer's code reaches the seed the central system is built from, not only the buyer list.
    EXPECT_EQ(config.Seed().Buyers.front().BuyCode, u"77"_s);
    EXPECT_EQ(config.Floor.Seed, 5u);
    EXPECT_EQ(config.Admin.Port, 8529);
    EXPECT_EQ(config.Commands, QStringList{u"fault login ACH1001 never"_s});
}

TEST(HallConfig, BadFilesAreRefusedWithThePlace)
{
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {"[1]", "f.json: not a JSON object"},
        {"{", "f.json: not a JSON object"},
        {R"({"centrall": {}})", "f.json: unknown key 'centrall'"},
        {R"({"central": {"port": "8527"}})", "f.json: central: 'port' must be a whole number"},
        {R"({"central": {"port": 70000}})", "'port' must be a whole number from 1 to 65535"},
        {R"({"clocks": [{"address": "x"}]})", "clocks[0]: 'clock' (1 or 2) is required"},
        {R"({"clocks": [{"clock": 1, "speed": 3}]})", "clocks[0]: unknown key 'speed'"},
        {R"({"clocks": [{"clock": 1}, {"clock": 1, "address": "127.0.0.9"}]})",
         "clock 1 appears twice"},
        {R"({"clocks": [{"clock": 1, "address": "127.0.0.1", "port": 8527}]})",
         "clock 1 listens on 127.0.0.1:8527, which is taken"},
        {R"({"buyers": [{"networkId": "A"}]})",
         "buyers[0]: 'networkId' and 'buyCode' are required"},
        {R"({"buyers": [{"networkId": "A", "buyCode": "1"}, {"networkId": "a", "buyCode": "2"}]})",
         "buyer a (2) appears twice"},
        {R"({"buyers": [{"networkId": "A", "buyCode": "1234567"}]})", "buyCode '1234567'"},
        {R"({"buyers": [{"networkId": "A", "buyCode": "5003"}]})", "floor buyers' codes"},
        {R"({"floorBuyers": {"eagerness": 2}})", "'eagerness' must lie from 0 to 1"},
        {R"({"central": {"networkId": "\u20ac"}})", "does not fit 8-bit text"},
        {R"({"central": {"multicastGroup": "127.0.0.1"}})", "127.0.0.1 is not a multicast group"},
        {R"({"admin": {"address": "10.0.0.1", "port": 8529}})", "must listen on a loopback"},
        {R"({"commands": ["fault delay all -5"]})", "commands[0]: usage: fault delay"},
        {R"({"commands": [7]})", "commands[0]: must be a text"},
        {R"({"buyers": [{"networkId": "A", "buyCode": "1", "workVersion": -2}]})",
         "'workVersion' must be a whole number from -1"},
    };
    for (const Case& c : cases) {
        // A fresh default for each case, so no case sees what an earlier one read.
        THallConfig config = DefaultHallConfig();
        QString error;
        // "{" and "[1]" get the same message: a parse error and a top level that is not an object
        // are both refused as not an object.
        EXPECT_FALSE(ReadHallConfig(c.json, u"f.json"_s, config, error)) << c.json;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
    }
}

TEST(AdminCommands, LinesAreCheckedAgainstTheirUsage)
{
    // The cases show the normal form a command is read into. Names and buyers are case-free
    // ("PAUSE", "ach1001" and "all" become "pause", "ACH1001" and "ALL"). Outer spaces go, but the
    // trailing text keeps its own inner spaces. Range checks refuse "block … 2" and "gotozero …
    // 3". "never" reads as -1 and "off" as 0, and a missing jitter in "fault delay" reads as 0.
    struct Case {
        const char* line;
        const char* name; // empty: refused
        const char* buyer;
        QList<int> numbers;
        const char* text;
    } cases[] = {
        {"gotozero ach1001 -1", "gotozero", "ACH1001", {-1}, ""},
        {"  PAUSE all 2 Pause|Reprise a 10h ", "pause", "ALL", {2}, "Pause|Reprise a 10h"},
        {"block 1 ach1001 3", "block", "ACH1001", {1, 3}, ""},
        {"credit all 1 1 25000", "credit", "ALL", {1, 1, 25000}, ""},
        {"message all 1 7", "message", "ALL", {1, 7}, ""},
        {"block 1 ach1001 2", "", "", {}, ""},
        {"gotozero ach1001 3", "", "", {}, ""},
        {"allow ach1001 1", "", "", {}, ""},
        {"close 1 now", "", "", {}, ""},
        {"explode", "", "", {}, ""},
        {"message all 1 7 \u20ac", "", "", {}, ""},
        {"fault delay ach1001 80", "fault delay", "ACH1001", {80, 0}, ""},
        {"FAULT Delay all 100 30", "fault delay", "ALL", {100, 30}, ""},
        {"fault login all never", "fault login", "ALL", {-1}, ""},
        {"fault checkalive ach1002 off", "fault checkalive", "ACH1002", {0}, ""},
        {"fault list", "fault list", "", {}, ""},
        {"pricechange all 2 1234 5", "pricechange", "ALL", {2, 1234, 5}, ""},
        {"fault delay ach1001 -1", "", "", {}, ""},
        {"fault checkalive ach1001 maybe", "", "", {}, ""},
        {"fault gateway 3 drop", "", "", {}, ""},
        {"fault", "", "", {}, ""},
        {"settings 1 speed=3", "", "", {}, ""},
        {"settings 1", "", "", {}, ""},
        {"clockinfo 1 all nowhere", "", "", {}, ""},
    };
    for (const Case& c : cases) {
        QString error;
        const std::optional<TAdminCommand> command =
            ParseAdminCommand(QString::fromUtf8(c.line), error);
        // A refused line must leave a reason in error. An accepted one is compared field by field,
        // with Numbers in the order its usage lists them.
        if (!*c.name) {
            EXPECT_FALSE(command) << c.line;
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        ASSERT_TRUE(command) << c.line << ": " << error.toStdString();
        EXPECT_EQ(command->Name, c.name);
        EXPECT_EQ(command->Buyer, c.buyer);
        EXPECT_EQ(command->Numbers, c.numbers);
        EXPECT_EQ(command->Text, c.text);
    }
}

TEST(AdminCommands, WordsAddressesAndSettingsAreReadToo)
{
    QString error;
    const std::optional<TAdminCommand> gateway =
        ParseAdminCommand(u"fault gateway 2 Silent"_s, error);
    ASSERT_TRUE(gateway) << error.toStdString();
    // A word is lower-cased like a command name, while an address is kept as written.
    EXPECT_EQ(gateway->Word, "silent");
    const std::optional<TAdminCommand> moved =
        ParseAdminCommand(u"clockinfo 1 all 127.0.22.9"_s, error);
    ASSERT_TRUE(moved) << error.toStdString();
    EXPECT_EQ(moved->Word, "127.0.22.9");
    const std::optional<TAdminCommand> settings =
        ParseAdminCommand(u"settings 2 Good=50 poor=400"_s, error);
    ASSERT_TRUE(settings) << error.toStdString();
    // Setting names are lower-cased, and the pairs keep the order they were given in.
    EXPECT_EQ(settings->Settings, (QList<std::pair<QByteArray, int>>{{"good", 50}, {"poor", 400}}));
    EXPECT_FALSE(ParseAdminCommand(u"fault"_s, error));
    // A bare "fault" is refused with the usage of each fault subcommand, so the answer shows how
    // to write it.
    EXPECT_TRUE(error.contains(u"fault checkalive <buyer|all> <on|off>"_s)) << error.toStdString();
}

} // namespace
} // namespace farbidder::hall
