/*
 * Tests how a message part reads and writes its Value as boolean, integer, float and string. It
 * also covers case-insensitive part lookup, renames refused on a clash, default names for new
 * items, and the "?" shorthand in source-creator names. Each test builds its own collections;
 * Fixture supplies one part "P" in a message "M".
 */
#include "messaging/messagedefinitions.h"

#include <gtest/gtest.h>

using namespace farbidder::messaging;

namespace {

struct Fixture {
    TQMXMessagesCollection messages;
    // Declared after messages because it refers to an item inside it, and members are set up in
    // declaration order.
    TQMXMessagePartsCollectionitem& part = messages.Add("M").messageparts.Add("P");
};

} // namespace

TEST(MessageParts, BooleanReadsTheFirstCharacter)
{
    Fixture f;
    // Only the first character decides, so "Oui" and "ja" read as true while "false" and "x" do
    // not.
    for (const char* yes : {"Oui", "ja", "TRUE", "1", "y", "T"}) {
        f.part.Value = yes;
        EXPECT_TRUE(f.part.AsBoolean()) << yes;
    }
    for (const char* no : {"", "0", "F", "N", "x", "false"}) {
        f.part.Value = no;
        EXPECT_FALSE(f.part.AsBoolean()) << no;
    }
    f.part.SetAsBoolean(true);
    EXPECT_EQ(f.part.Value, "T");
    f.part.SetAsBoolean(false);
    EXPECT_EQ(f.part.Value, "F");
}

TEST(MessageParts, IntegerReadsZeroForAnythingInvalid)
{
    Fixture f;
    struct Case {
        const char* text;
        int value;
    };
    // The whole text must parse and fit in an int. Trailing letters and 99999999999, which
    // overflows, both give 0, while -700000000 fits.
    for (const Case c : {Case{"12a", 0}, Case{"", 0}, Case{"abc", 0}, Case{"99999999999", 0},
                         Case{"-700000000", -700000000}, Case{"42", 42}}) {
        f.part.Value = c.text;
        EXPECT_EQ(f.part.AsInteger(), c.value) << c.text;
    }
    f.part.SetAsInteger(-15);
    EXPECT_EQ(f.part.Value, "-15");
}

TEST(MessageParts, FloatAcceptsEitherSeparator)
{
    Fixture f;
    for (const char* text : {"3,5", "3.5"}) {
        f.part.Value = text;
        EXPECT_DOUBLE_EQ(f.part.AsFloat(), 3.5) << text;
    }
    f.part.Value = "x";
    EXPECT_EQ(f.part.AsFloat(), 0.0);
    f.part.SetAsFloat(12.5);
    EXPECT_DOUBLE_EQ(f.part.AsFloat(), 12.5);
    f.part.SetAsFloat(0.1 + 0.2); // 15 significant digits, not the binary noise
    // 0.1 + 0.2 printed at 15 significant digits is "0.3", three bytes.
    EXPECT_EQ(f.part.Value.size(), 3);
}

TEST(MessageParts, AssignValueOverwritesWithoutTouchingSharedCopies)
{
    Fixture f;
    f.part.Value = "first value";
    // held is taken before the overwrite and must keep the old text afterwards.
    const QByteArray held = f.part.AsString();
    f.part.AssignValue("2nd");
    EXPECT_EQ(f.part.Value, "2nd");
    EXPECT_EQ(held, "first value");
}

TEST(MessageParts, LookupIgnoresCaseAndUnknownNamesRaise)
{
    TQMXMessagesCollection messages;
    TQMXMessagesCollectionItem& m = messages.Add("M");
    m.messageparts.Add("Price");
    m.messageparts.Add("Price"); // builders may repeat a name; lookups then find the first
    m.messageparts[0].Value = "first";
    // "PRICE" matches "Price" regardless of case, and of the two parts with that name the first
    // one wins.
    EXPECT_EQ(m.messageparts.FindPart("PRICE")->Value, "first");
    EXPECT_EQ(m.messageparts.FindPart("Nope"), nullptr);
    // FindPart returns null for an unknown name, whereas PartByName throws with the name in its
    // message.
    try {
        m.messageparts.PartByName("Nope");
        FAIL() << "no exception";
    } catch (const EQMXProtocolException& e) {
        EXPECT_STREQ(e.what(), "Nope is not a valid MessageItem");
    }
}

TEST(MessageParts, CheckedRenamesRefuseDuplicatesAndDefaultNamesAreFree)
{
    TQMXMessageGroupCollection groups;
    TQMXMessageGroupInfo& a = groups.Add("Alpha", ';');
    TQMXMessageGroupInfo& b = groups.Add("Beta", ';');
    // A clash is checked without regard to case. A refused rename keeps the old name.
    EXPECT_FALSE(b.SetName("ALPHA"));
    EXPECT_EQ(b.Name(), "Beta");
    EXPECT_TRUE(b.SetName("Gamma"));

    TQMXMessagesCollectionItem& first = a.Messages.Add();
    EXPECT_EQ(first.name(), "Messages0");
    TQMXMessagesCollectionItem& second = a.Messages.Add();
    EXPECT_EQ(second.name(), "Messages1");
    EXPECT_FALSE(second.SetName("messages0"));
    EXPECT_TRUE(first.SetName("Messages2"));
    // The third message starts from size 2, but "Messages2" is now taken by first, so it gets
    // "Messages3".
    EXPECT_EQ(a.Messages.Add().name(), "Messages3"); // counts from the size, skips taken names

    first.messageparts.Add("Messagepart1");
    // The collection holds one part, so the default would be "Messagepart1"; that name is taken,
    // giving "Messagepart2".
    EXPECT_EQ(first.messageparts.Add().name(), "Messagepart2");
    EXPECT_FALSE(first.messageparts[1].SetName("MESSAGEPART1"));
}

TEST(MessageParts, SourceCreatorNamesExpandTheQuestionMark)
{
    TQMXMessagesCollection messages;
    TQMXMessagesCollectionItem& m = messages.Add("ClockLogin");
    // "?" expands to a fixed prefix plus the message name ("Send", "DoAfterProcess"), while any
    // other text is kept as given.
    m.SetSourceCreatorName(&TQMXSourceCreatorSettings::sendprocedurename, "?");
    m.SetSourceCreatorName(&TQMXSourceCreatorSettings::AfterProcessProcedureName, "?");
    m.SetSourceCreatorName(&TQMXSourceCreatorSettings::Eventname, "Custom");
    EXPECT_EQ(m.SourceCreatorSettings.sendprocedurename, "SendClockLogin");
    EXPECT_EQ(m.SourceCreatorSettings.AfterProcessProcedureName, "DoAfterProcessClockLogin");
    EXPECT_EQ(m.SourceCreatorSettings.Eventname, "Custom");
}
