/*
 * Checks how a message's parts are turned into one delimited body and back, using a fixture
 * message "ClockLogin" with trigger "Li" and three parts. EncodeBody ends every value with the
 * delimiter and escapes any delimiter inside a value. DecodeBodyInto fills the parts in order from
 * a body and leaves alone the parts the body does not reach. SplitBody undoes the escapes, and
 * FillUserLevelTemplate puts part values into a log template.
 */
#include "messaging/bodycodec.h"

#include <gtest/gtest.h>

using namespace farbidder::messaging;

namespace {

struct Login {
    Login()
    {
        message.Trigger = "Li";
        for (const char* name : {"ClusterID", "OwnIPAddress", "IsForwarded"})
            message.messageparts.Add(name);
    }
    void Set(const char* a, const char* b, const char* c)
    {
        message.messageparts[0].Value = a;
        message.messageparts[1].Value = b;
        message.messageparts[2].Value = c;
    }
    QByteArray Values() const
    {
        QByteArrayList values;
        for (const auto& p : message.messageparts)
            values.append(p->Value);
        return values.join('|');
    }
    // Declared before message so that the collection exists when the reference below is bound to
    // the item it adds.
    TQMXMessagesCollection messages;
    TQMXMessagesCollectionItem& message = messages.Add("ClockLogin");
};

} // namespace

TEST(BodyCodec, EveryValueIsFollowedByTheDelimiter)
{
    Login l;
    l.Set("7", "192.0.2.7", "F");
    EXPECT_EQ(EncodeBody(l.message.messageparts, ';'), "7;192.0.2.7;F;");
    l.Set("", "", "");
    EXPECT_EQ(EncodeBody(l.message.messageparts, ';'), ";;;");
    TQMXMessagesCollectionItem& empty = l.messages.Add("NoParts");
    EXPECT_EQ(EncodeBody(empty.messageparts, ';'), "");
}

TEST(BodyCodec, DelimiterInsideAValueTravelsEscaped)
{
    Login l;
    l.Set("a;", ";b;c", "");
    const QByteArray body = EncodeBody(l.message.messageparts, ';');
    // Each delimiter inside a value becomes the two escape bytes, and every value, even the empty
    // last one, is still closed by a bare delimiter.
    EXPECT_EQ(body, QByteArray("a\x10\xC9;\x10\xC9"
                               "b\x10\xC9"
                               "c;;"));
    l.Set("x", "x", "x");
    DecodeBodyInto(l.message.messageparts, body, ';');
    EXPECT_EQ(l.Values(), "a;|;b;c|");
}

TEST(BodyCodec, ShortBodiesKeepLaterPartsAndLongBodiesAreCut)
{
    Login l;
    l.Set("old1", "old2", "old3");
    struct Case {
        const char* body;
        const char* values;
    };
    // The cases run on the same parts one after another: "1;2;" leaves old3, "1;2;3;4;" drops the
    // fourth value, and "9" sets only the first part, so "" and "3" stay from the case before.
    for (const Case c : {Case{"1;2;", "1|2|old3"}, Case{"1;2;3;4;", "1|2|3"}, Case{"1;;3;", "1||3"},
                         Case{"9", "9||3"}}) {
        DecodeBodyInto(l.message.messageparts, c.body, ';');
        EXPECT_EQ(l.Values(), c.values) << c.body;
    }
}

TEST(BodyCodec, SplitBodyUndoesEscapes)
{
    EXPECT_EQ(SplitBody("a\x10\xC9;b;;", ';'), (QByteArrayList{"a;", "b", ""}));
    EXPECT_TRUE(SplitBody("", ';').isEmpty());
}

TEST(BodyCodec, UserLevelTemplate)
{
    Login l;
    l.Set("7", "192.0.2.7", "F");
    l.message.SetUserLevelLogMessage("?");
    EXPECT_EQ(l.message.UserLevelLogMessage(),
              "ClockLogin ClusterID : #ClusterID# OwnIPAddress : #OwnIPAddress# "
              "IsForwarded : #IsForwarded# ");
    EXPECT_EQ(FillUserLevelTemplate(l.message),
              "ClockLogin ClusterID : 7 OwnIPAddress : 192.0.2.7 IsForwarded : F ");
    // A piece that names a part is replaced even without the surrounding marks.
    l.message.SetUserLevelLogMessage("clusterid#/#IsForwarded");
    EXPECT_EQ(FillUserLevelTemplate(l.message), "7/F");
}
