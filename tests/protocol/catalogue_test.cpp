// The catalogues as the protocol components install them.
#include "protocol/catalogues.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using namespace farbidder::protocol;
using farbidder::messaging::TQMXMessageManager;

// "Name:T Name:T ..." with T one of S, I, B, F: a message's parts as the tables spell them.
QByteArray PartsText(const CatalogueMessage& message)
{
    QByteArrayList parts;
    for (const CataloguePart& part : message.Parts) {
        // Any other field type shows as '?', so an unexpected type fails the spot check. A message
        // without parts gives an empty string.
        const char type = part.FieldType == farbidder::messaging::TFieldType::ftString    ? 'S'
                          : part.FieldType == farbidder::messaging::TFieldType::ftInteger ? 'I'
                          : part.FieldType == farbidder::messaging::TFieldType::ftBoolean ? 'B'
                          : part.FieldType == farbidder::messaging::TFieldType::ftFloat   ? 'F'
                                                                                          : '?';
        parts.append(part.Name + ':' + type);
    }
    return parts.join(' ');
}

// Expected totals for one catalogue: groups, messages and parts.
struct Figures {
    const char* name;
    const MessageCatalogue& (*catalogue)();
    int groups;
    int messages;
    int parts;
};

class CatalogueFigures : public testing::TestWithParam<Figures> {};

TEST_P(CatalogueFigures, SizesAndUniqueTriggers)
{
    const MessageCatalogue& catalogue = GetParam().catalogue();
    EXPECT_EQ(static_cast<int>(catalogue.Groups().size()), GetParam().groups);
    EXPECT_EQ(static_cast<int>(catalogue.Messages().size()), GetParam().messages);
    EXPECT_EQ(catalogue.PartCount(), GetParam().parts);
    QSet<QByteArray> triggers;
    for (const CatalogueMessage& message : catalogue.Messages()) {
        EXPECT_FALSE(message.Trigger.contains('_')) << message.Name.constData();
        triggers.insert(message.Trigger);
    }
    // The set's size must equal the message count; any duplicate trigger would make it smaller.
    EXPECT_EQ(triggers.size(), GetParam().messages);
}

TEST_P(CatalogueFigures, InstallingReplacesWhatTheManagerHeld)
{
    TQMXMessageManager manager;
    manager.SetMessageDelimiter(';');
    // The old group, holding a message whose trigger equals ClockLogin's, must not survive
    // installing.
    manager.AddMessageGroup("Stored").Messages.Add("Old").Trigger = "Li";
    const MessageCatalogue& catalogue = GetParam().catalogue();
    InstallCatalogue(manager, catalogue, {});
    InstallCatalogue(manager, catalogue, {}); // a second load does not add a second copy

    ASSERT_EQ(manager.MessageGroups().Count(), GetParam().groups);
    EXPECT_EQ(manager.MessageGroupByName("Stored"), nullptr);
    size_t groupNumber = 0;
    // Runs across all groups, so Message(number) indexes the catalogue's flat list in installation
    // order.
    int number = 0;
    for (const auto& group : manager.MessageGroups()) {
        EXPECT_EQ(group->Name(), catalogue.Groups()[groupNumber++]);
        EXPECT_EQ(group->Messages.MessageDelimiter, ';');
        for (const auto& message : group->Messages) {
            const CatalogueMessage& listing = catalogue.Message(number++);
            EXPECT_EQ(message->name(), listing.Name);
            EXPECT_EQ(message->Trigger, listing.Trigger);
            EXPECT_EQ(message->messageparts.Count(), static_cast<int>(listing.Parts.size()));
            const auto& certified = message->CertifiedMessagingSettings;
            EXPECT_FALSE(certified.IsCertified);
            EXPECT_EQ(certified.TTL, 200);
            EXPECT_EQ(certified.QueueCapacity, 1000);
            EXPECT_EQ(certified.QueueCapacityDelta, 100);
            EXPECT_EQ(certified.Priority, 0);
            EXPECT_EQ(certified.ResendInterval, 10);
        }
    }
    EXPECT_EQ(number, GetParam().messages);
}

// The test name suffix comes from each Figures entry's name.
INSTANTIATE_TEST_SUITE_P(Catalogues, CatalogueFigures,
                         testing::Values(Figures{"clock", &ClockCatalogue, 26, 71, 253},
                                         Figures{"hall", &HallCatalogue, 1, 9, 26}),
                         [](const auto& param) { return std::string(param.param.name); });

// number is the message's position in the catalogue's flat list across all groups.
struct SpotCheck {
    const MessageCatalogue& (*catalogue)();
    int number;
    const char* group;
    const char* name;
    const char* trigger;
    const char* parts;
};

class CatalogueSpotChecks : public testing::TestWithParam<SpotCheck> {};

TEST_P(CatalogueSpotChecks, MessageStandsWhereTheTableSays)
{
    const SpotCheck& check = GetParam();
    const MessageCatalogue& catalogue = check.catalogue();
    const CatalogueMessage& message = catalogue.Message(check.number);
    EXPECT_EQ(message.Name, check.name);
    EXPECT_EQ(message.Group, check.group);
    EXPECT_EQ(message.Trigger, check.trigger);
    EXPECT_EQ(PartsText(message), check.parts);
    // Both lookups must return the very entry at that position, compared by address.
    EXPECT_EQ(catalogue.ByTrigger(check.trigger), &message);
    EXPECT_EQ(catalogue.ByName(check.name), &message);
}

// The spots cross group boundaries, for example 22 in VEToClockMessages, then 25 and 26 in
// FarbidderToVEMessages. An empty parts string means a message without parts.
INSTANTIATE_TEST_SUITE_P(
    Clock, CatalogueSpotChecks,
    testing::Values(
        SpotCheck{&ClockCatalogue, 0, "ClockMessagesToVE", "ClockLogin", "Li",
                  "ClusterID:S OwnIPAddress:S IsForwarded:B"},
        SpotCheck{&ClockCatalogue, 2, "ClockMessagesToVE", "ClockLogout", "Lu",
                  "ClusterID:S ClockId:I"},
        SpotCheck{&ClockCatalogue, 11, "ClockMessagesToFarbidders",
                  "AdditionalCurrentLotInformation", "ACI",
                  "ClockId:I RestBox:I BoxContent:I MaxBoxes:I SaleMethod:S Stack1:I Stack2:I "
                  "Stack3:I Stack4:I Stack5:I Stack6:I Stack7:I Stack8:I Stack9:I Stack10:I "
                  "Stack11:I Stack12:I"},
        SpotCheck{&ClockCatalogue, 16, "AdminMessages", "ClockInfoMulticast", "LgM",
                  "ClockId:I AuctionName:S AuctionShortName:S AuctionHasLists:B IPAddressClock:S "
                  "GEnginePrivateIP:S Stacks:B ClusterId:S ExtraData:S"},
        SpotCheck{&ClockCatalogue, 22, "VEToClockMessages", "ClockLoginResponse", "La",
                  "ClockId:I MulticastMask:S MultiCastPort:I AdminMCAddress:S ClusterIdGE:S "
                  "IpaddressGE:S"},
        SpotCheck{&ClockCatalogue, 25, "FarbidderToVEMessages", "FarbidderLogin", "LI",
                  "IsSlaveClock:B ClusterId:S Version:I PassWord:S HasAudio:B IsForwarded:B "
                  "InternetBuyer:B IPAddress:S"},
        SpotCheck{&ClockCatalogue, 26, "FarbidderToVEMessages", "FarbidderLogout", "LU",
                  "ClusterID:S Internet:B ActiveClock:I"},
        SpotCheck{&ClockCatalogue, 32, "VEToFarbidderMessages", "LoginResponseFarbidder", "LA",
                  "LoginResult:I MultiCastMask:S MultiCastPort:S AdminMulticastgroup:S "
                  "CurrentVersion:I WorkVersion:I AstaPublicIP:S AstaPrivateIP:S UrlNewVersion:S "
                  "WebLogin:S WebPassword:S ExtraData:S"},
        SpotCheck{&ClockCatalogue, 36, "BuyMessageUC", "InitialBuyIntentionLocalBuyer", "KKU",
                  "BuyingPrice:I BuyingTime:I ClusterID:S BuyerID:S ClockId:I DesiredAmount:S "
                  "SubNumber:I ProductCode:I"},
        SpotCheck{&ClockCatalogue, 43, "GEToFarbidderMessages", "OutOfSync", "OS", ""},
        SpotCheck{&ClockCatalogue, 49, "VEToGEMessages", "WakeUpGateway", "WUG", ""},
        SpotCheck{&ClockCatalogue, 50, "VEToGEMessages", "SleepGateway", "SGW", ""},
        SpotCheck{&ClockCatalogue, 51, "VEToGEMessages", "ClockAnnouncement", "CM",
                  "ClusterID:S IsMasterGateway:B"},
        SpotCheck{&ClockCatalogue, 70, "CommpcToVE", "CommpcStatus", "CPS",
                  "Clusterid:S Status:I"}),
    [](const auto& param) { return std::string(param.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Hall, CatalogueSpotChecks,
    testing::Values(SpotCheck{&HallCatalogue, 0, "zaalberichten", "BuyerInfo", "BI",
                              "Clockid:I BuyerCode:S BuyerName:S ShowBuyerName:B"},
                    SpotCheck{&HallCatalogue, 1, "zaalberichten", "Price", "PR",
                              "Clockid:I Price:I"},
                    SpotCheck{&HallCatalogue, 7, "zaalberichten", "Clockmessage", "CM",
                              "Clockid:I msgType:I msgId:I Clockmessage:S"},
                    SpotCheck{&HallCatalogue, 8, "zaalberichten", "LimitUpdate", "CLU",
                              "BuyCode:S FreeCreditLimit:F Authorised:B ExtraData:S"}),
    [](const auto& param) { return std::string(param.param.name); });

// Lookup distinguishes case: Li and LI, Lu and LU, La and LA each find their own message.
TEST(ClockCatalogue, TriggersDifferingOnlyInCaseReachTheirOwnDefinitions)
{
    TQMXMessageManager manager;
    manager.SetMessageDelimiter(';');
    InstallCatalogue(manager, ClockCatalogue(), {});
    const std::pair<const char*, const char*> pairs[] = {
        {"Li", "ClockLogin"},      {"LI", "FarbidderLogin"},     {"Lu", "ClockLogout"},
        {"LU", "FarbidderLogout"}, {"La", "ClockLoginResponse"}, {"LA", "LoginResponseFarbidder"}};
    for (const auto& [trigger, name] : pairs) {
        const auto* message = manager.FindMessageInGroups(trigger);
        ASSERT_NE(message, nullptr) << trigger;
        EXPECT_EQ(message->name(), name);
    }
}

TEST(ClockCatalogue, DescriptionsAndReadableLogTemplates)
{
    TQMXMessageManager manager;
    InstallCatalogue(manager, ClockCatalogue(), {});
    int described = 0;
    int ownTemplates = 0;
    for (const auto& group : manager.MessageGroups()) {
        for (const auto& message : group->Messages) {
            described += message->Description.isEmpty() ? 0 : 1;
            for (const auto& part : message->messageparts)
                described += part->Description.isEmpty() ? 0 : 1;
            // The default is "Name " followed by "Part : #Part# " for each part. OutOfSync has no
            // parts and equals its default "OutOfSync ". The empty templates of KIM and CA, and
            // giU's, which lacks the spaces between entries, count as own.
            QByteArray defaultTemplate = message->name() + ' ';
            for (const auto& part : message->messageparts)
                defaultTemplate += part->name() + " : #" + part->name() + "# ";
            ownTemplates += message->UserLevelLogMessage() == defaultTemplate ? 0 : 1;
            // The catalogue was installed with an empty relay, so no message gets a user-level log
            // hook.
            EXPECT_FALSE(message->OnUserLevelLog) << "no relay was given";
        }
    }
    EXPECT_EQ(described, 7);
    EXPECT_EQ(ownTemplates, 26);

    const auto message = [&](const char* trigger) { return manager.FindMessageInGroups(trigger); };
    EXPECT_EQ(message("LO")->Description,
              "Om geforceerd uit te loggen => Op dit commando MARVO sleutel leegmaken");
    EXPECT_EQ(message("LA")->messageparts.PartByName("LoginResult").Description,
              "1 : OK // 2 : Bad clusterID // 3 : Bad Password ");
    EXPECT_EQ(message("CPS")->messageparts.PartByName("Status").Description, "1=active, 0=closed");
    EXPECT_EQ(message("Li")->UserLevelLogMessage(),
              "ClockLogin ClusterID : #ClusterID# OwnIPAddress : #OwnIPAddress# IsForwarded : "
              "#IsForwarded# ");
    // ILi carries the same template text as Li.
    EXPECT_EQ(message("ILi")->UserLevelLogMessage(), message("Li")->UserLevelLogMessage());
    EXPECT_EQ(message("KIM")->UserLevelLogMessage(), "");
    EXPECT_EQ(message("CA")->UserLevelLogMessage(), "");
    EXPECT_EQ(message("giU")->UserLevelLogMessage(),
              "GatewayInfoUnicast ClockId : #ClockId#IPAddressClock : #IPAddressClock# "
              "ClusterId : #ClusterId#");
    EXPECT_EQ(message("OS")->UserLevelLogMessage(), "OutOfSync ");
}

TEST(HallCatalogue, OnlyClearHasNoReadableLogLine)
{
    TQMXMessageManager manager;
    bool relayed = false;
    // The relay passed here becomes every hall message's OnUserLevelLog. Calling each one must set
    // relayed.
    InstallCatalogue(manager, HallCatalogue(),
                     [&](const QByteArray&, farbidder::messaging::TQMXDataDirection,
                         const QByteArray&) { relayed = true; });
    for (const auto& message : manager.MessageGroups()[0].Messages) {
        // CLR is the only hall message with an empty template.
        EXPECT_EQ(message->UserLevelLogMessage().isEmpty(), message->Trigger == "CLR")
            << message->name().constData();
        ASSERT_TRUE(message->OnUserLevelLog);
        message->OnUserLevelLog({}, farbidder::messaging::TQMXDataDirection::Received, {});
    }
    EXPECT_TRUE(relayed);
}

} // namespace

namespace {

TEST(ClockCatalogue, OnlyThePasswordsAreSecret)
{
    TQMXMessageManager manager;
    InstallCatalogue(manager, ClockCatalogue(), {});
    QByteArrayList secret;
    for (const auto& group : manager.MessageGroups()) {
        for (const auto& message : group->Messages) {
            for (const auto& part : message->messageparts) {
                if (part->IsSecret)
                    secret.append(message->name() + '.' + part->name());
            }
        }
    }
    // Exactly these two parts are secret across the clock catalogue, in catalogue order.
    EXPECT_EQ(secret,
              (QByteArrayList{"FarbidderLogin.PassWord", "LoginResponseFarbidder.WebPassword"}));
}

} // namespace
