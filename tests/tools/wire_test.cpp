// The wire tool, run as operators run it: bytes in, JSON out, through a real process.
#include "jsonlines.h"
#include "protocol/catalogues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using farbidder::test::JsonLines;

// The exit code and the full standard output and error of one finished run.
struct ProgramRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Writes all input and closes the write channel so the program sees the end of its input, then
// waits up to 20 seconds for it to finish before collecting both outputs.
ProgramRun RunProgram(const QString& program, const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(20000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// Runs the wire tool whose path the build fixes in WIRE_BIN.
ProgramRun Wire(const QStringList& args, const QByteArray& input)
{
    return RunProgram(QStringLiteral(WIRE_BIN), args, input);
}

// Messages covering internal triggers, empty and escaped values, every control byte and all
// header fields a frame can carry.
const QByteArray kMessages = R"({"trigger":"Li","body":["7","192.0.2.7","F"],"serial":12}
{"trigger":"_UCI","body":["BUYER7"]}
{"trigger":"ODS","body":["","a;b",";","\u0001\u0002\u0003\u0010\r#","\u00c9\u00ff"],"serial":99,"messageSerial":2,"priority":1,"remoteConnectionId":4,"peerAddress":"192.0.2.8","peerPort":8528,"sender":"GENGINE1","destination":"BUYER7"}
{"trigger":"Gm","body":["line one\rline two","x"],"serial":2147483647}
)";

} // namespace

TEST(WireTool, EncodeThenDecodeGivesEveryMessageBack)
{
    // The sent objects in input order; decoding must give back one object per message, in the same
    // order.
    const QList<QJsonObject> sent = JsonLines(kMessages);
    for (const char* layout : {"marvo", "kdz"}) {
        for (const char* connection : {"tcp", "udp", "multicast", "serial"}) {
            // Packing is checked on the tagged layout only: the plain layout leaves the head of
            // a packed text unescaped, so whether it frames depends on the packed bytes.
            const QList<QStringList> packings =
                QByteArrayView(layout) == "kdz" ? QList<QStringList>{{},
                                                                     {"--zlib"},
                                                                     {"--xor"},
                                                                     {"--aes"},
                                                                     {"--zlib", "--xor", "--aes"}}
                                                : QList<QStringList>{{}, {"--aes"}};
            for (const QStringList& packing : packings) {
                const QStringList args =
                    QStringList{"--layout",    layout, "--connection", connection,
                                "--client-id", "5",    "--hex"} +
                    packing;
                const QString what = args.join(u' ');
                const ProgramRun encoded = Wire(QStringList{"encode"} + args, kMessages);
                ASSERT_EQ(encoded.exitCode, 0) << qPrintable(what) << encoded.err.constData();
                // One datagram or read per message, as the hex lines keep them apart.
                const ProgramRun decoded = Wire(QStringList{"decode"} + args, encoded.out);
                const QList<QJsonObject> got = JsonLines(decoded.out);
                ASSERT_EQ(got.size(), sent.size()) << qPrintable(what) << decoded.out.constData();
                for (qsizetype i = 0; i < sent.size(); ++i) {
                    const QJsonObject& s = sent[i];
                    const QJsonObject& g = got[i];
                    const QString where = what + QStringLiteral(" #") + QString::number(i);
                    EXPECT_EQ(g["trigger"], s["trigger"]) << qPrintable(where);
                    // Decoded values must equal the sent body element by element, empty and
                    // escaped values included.
                    const QJsonArray values = g["values"].toArray();
                    const QJsonArray expected = s["body"].toArray();
                    EXPECT_EQ(values, expected) << qPrintable(where);
                    // Serial numbers are compared only for messages not flagged internal. A
                    // missing serial reads as 0 on both sides, so a message sent without one must
                    // decode without one or with 0.
                    if (!g.contains(QStringLiteral("internal"))) {
                        EXPECT_EQ(g["serial"].toInteger(), s["serial"].toInteger())
                            << qPrintable(where);
                        EXPECT_EQ(g["messageSerial"].toInteger(), s["messageSerial"].toInteger());
                    }
                    // Only the plain layout over UDP carries the client id, so only there does it
                    // come back as 5, the value passed with --client-id; everywhere else, and for
                    // internal messages, it reads -1.
                    const bool plainUdp = QByteArrayView(layout) == "marvo" &&
                                          QByteArrayView(connection) == "udp" &&
                                          !g.contains(QStringLiteral("internal"));
                    EXPECT_EQ(g["clientId"].toInt(), plainUdp ? 5 : -1) << qPrintable(where);
                    // Header fields travel only with the tagged layout or over a serial
                    // connection.
                    const bool tagged =
                        QByteArrayView(layout) == "kdz" || QByteArrayView(connection) == "serial";
                    if (tagged) {
                        // Where the sent message lacks a field, the expected value is the decoded
                        // one itself, so only the fields that were sent are compared.
                        for (const char* key : {"priority", "remoteConnectionId", "peerAddress",
                                                "peerPort", "sender", "destination"})
                            EXPECT_EQ(g[QLatin1String(key)].toVariant(),
                                      s[QLatin1String(key)].toVariant().isNull()
                                          ? g[QLatin1String(key)].toVariant()
                                          : s[QLatin1String(key)].toVariant())
                                << qPrintable(where) << key;
                    }
                }
            }
        }
    }
}

TEST(WireTool, TcpStreamIsCutAtCrAsTheSocketDeliversIt)
{
    // Without --hex the output is the raw stream. The Gm body holds a CR, yet only four CRs
    // appear, one per message, so each CR ends a frame.
    const ProgramRun encoded = Wire({"encode", "--aes"}, kMessages);
    ASSERT_EQ(encoded.exitCode, 0);
    EXPECT_EQ(encoded.out.count('\r'), 4);
    // Decoding the same stream cuts it at each CR and gives the four messages back.
    const ProgramRun decoded = Wire({"decode", "--aes"}, encoded.out);
    EXPECT_EQ(JsonLines(decoded.out).size(), 4);
}

TEST(WireTool, AesFrameMatchesOpenSsl)
{
    const QByteArray line = R"({"trigger":"Li","body":["7","192.0.2.7","F"],"serial":12})";
    // Encoded without --aes and hex-decoded back to the frame bytes, which end in a CR.
    const QByteArray frame = QByteArray::fromHex(Wire({"encode", "--hex"}, line).out.trimmed());
    QByteArray padded = frame.left(frame.size() - 1); // without the CR
    // Zero bytes fill the frame up to a multiple of 16, the AES block size: a 37-byte frame gets
    // 11, and a frame that is already a multiple gets none because of the final % 16.
    padded.append(QByteArray((16 - padded.size() % 16) % 16, '\0'));
    // openssl encrypts each 16-byte block on its own, adds no padding and prints base64 on one
    // line; the tool's --aes output must be exactly that text followed by a CR.
    const ProgramRun openssl = RunProgram(QStringLiteral("openssl"),
                                          {"enc", "-aes-128-ecb", "-nopad", "-K",
                                           "04080206010903050802000704060901", "-base64", "-A"},
                                          padded);
    ASSERT_EQ(openssl.exitCode, 0) << openssl.err.constData();
    const QByteArray ours = Wire({"encode", "--aes"}, line).out;
    EXPECT_EQ(ours, openssl.out.trimmed() + '\r');
}

TEST(WireTool, GarbageNeverCrashesAndTheExitCodeTellsWhetherAnythingDecoded)
{
    // Bytes without any frame end decode to nothing.
    const QByteArray noFrame = QByteArray("\x01garbage\x02 without an end").repeated(300);
    for (const char* connection : {"tcp", "udp", "serial"}) {
        const ProgramRun r = Wire({"decode", "--connection", connection}, noFrame);
        EXPECT_EQ(r.exitCode, 1) << connection;
        EXPECT_TRUE(r.out.isEmpty()) << connection;
    }
    // Arbitrary bytes: plain frames carry no verified check sum, so junk may decode to
    // something; every output line is still a message or an error, and nothing crashes.
    QByteArray junk;
    // The bytes are deterministic, so any failure repeats on the next run.
    for (int i = 0; i < 4000; ++i)
        junk += static_cast<char>((i * 7919) % 256);
    for (const char* connection : {"tcp", "udp", "serial"}) {
        // Plain, encrypted, and tagged with zlib decoding are each tried on the same junk.
        for (const QStringList& extra :
             {QStringList{}, QStringList{"--aes"}, QStringList{"--layout", "kdz", "--zlib"}}) {
            const ProgramRun r =
                Wire(QStringList{"decode", "--connection", connection} + extra, junk);
            EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << connection;
            for (const QJsonObject& o : JsonLines(r.out))
                EXPECT_TRUE(o.contains(QStringLiteral("error")) ||
                            o.contains(QStringLiteral("trigger")));
        }
    }
    // Invalid hex input fails with code 1.
    EXPECT_EQ(Wire({"decode", "--hex"}, "zz\n").exitCode, 1);
    // Both lines are rejected by the encoder; each gives one JSON error line on stderr, and the
    // run exits 1.
    const ProgramRun bad = Wire({"encode"}, "{\"body\":[1]}\nnot json\n");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(JsonLines(bad.err).size(), 2);
    // An unknown command exits 2, unlike the 1 used for input that fails.
    EXPECT_EQ(Wire({"frobnicate"}, {}).exitCode, 2);
}

namespace {

using farbidder::messaging::TFieldType;
using farbidder::protocol::MessageCatalogue;

// A value for every part, from its type: what the encoder reads and the text the decoder shows.
std::pair<QJsonValue, QString> SampleValue(const farbidder::protocol::CataloguePart& part, int n)
{
    // Values derive from n, so the parts of one message differ: for n = 4 an integer is -2, a
    // boolean is T and a float is 4.5. Any other type gets v; before the part name, which puts the
    // delimiter inside the text, and the decoded text must match it exactly.
    switch (part.FieldType) {
    case TFieldType::ftInteger:
        return {n * 7 - 30, QString::number(n * 7 - 30)};
    case TFieldType::ftBoolean:
        return {n % 2 == 0, n % 2 == 0 ? QStringLiteral("T") : QStringLiteral("F")};
    case TFieldType::ftFloat:
        return {n + 0.5, QString::number(n + 0.5)};
    default: {
        const QString text = QStringLiteral("v;") + QString::fromLatin1(part.Name);
        return {text, text};
    }
    }
}

} // namespace

TEST(WireTool, CatalogueNamesEveryMessageAndItsPartsInWireOrder)
{
    // Both catalogues are run the same way: each message is encoded by name and decoded back, with
    // the catalogue named again.
    const std::pair<const char*, const MessageCatalogue*> catalogues[] = {
        {"clock", &farbidder::protocol::ClockCatalogue()},
        {"hall", &farbidder::protocol::HallCatalogue()}};
    for (const auto& [name, catalogue] : catalogues) {
        // One message of every kind, named, as an operator writes them.
        QByteArray capture;
        QList<QJsonObject> expected;
        for (const auto& message : catalogue->Messages()) {
            QJsonObject parts, shown;
            // n starts at the message number and rises by one per part, giving each part its own
            // sample.
            int n = message.Number;
            for (const auto& part : message.Parts) {
                const auto [value, text] = SampleValue(part, n++);
                parts.insert(QString::fromLatin1(part.Name), value);
                shown.insert(QString::fromLatin1(part.Name), text);
            }
            // Compact output keeps each message on one line, since the encoder reads one message
            // per line.
            capture += QJsonDocument(QJsonObject{{"message", QString::fromLatin1(message.Name)},
                                                 {"parts", parts}})
                           .toJson(QJsonDocument::Compact) +
                       '\n';
            expected.append(shown);
        }
        // Multicast with hex lines, so each message is one frame and one line.
        const QStringList args{"--catalogue", name, "--connection", "multicast", "--hex"};
        const ProgramRun encoded = Wire(QStringList{"encode"} + args, capture);
        ASSERT_EQ(encoded.exitCode, 0) << name << encoded.err.constData();
        const ProgramRun decoded = Wire(QStringList{"decode"} + args, encoded.out);
        const QByteArrayList lines = decoded.out.trimmed().split('\n');
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(catalogue->Messages().size())) << name;
        for (const auto& message : catalogue->Messages()) {
            // Indexing by Number assumes messages are numbered from 0 in the order they are
            // listed, which is also the order in which they were written and decoded.
            const QByteArray& line = lines[message.Number];
            const QJsonObject got = QJsonDocument::fromJson(line).object();
            EXPECT_EQ(got["message"].toString(), QString::fromLatin1(message.Name)) << line.data();
            EXPECT_EQ(got["trigger"].toString(), QString::fromLatin1(message.Trigger));
            EXPECT_EQ(got["parts"].toObject(), expected[message.Number]) << line.data();
            // Each part's key must occur after the previous one in the decoded text, so the parts
            // are shown in the order they are carried; the first key only has to follow the line's
            // opening brace.
            qsizetype at = 0;
            for (const auto& part : message.Parts) {
                const qsizetype next = line.indexOf('"' + part.Name + "\":", at);
                EXPECT_GT(next, at) << part.Name.data() << " out of wire order in " << line.data();
                at = next;
            }
        }
    }
}

TEST(WireTool, NamedMessagesThatCannotBeEncodedSayWhy)
{
    // Six lines: one whole message, then a missing part, an unknown part, an integer part given
    // 1.5, a message the clock catalogue lacks, and a message that is also given a trigger.
    const QByteArray lines = R"({"message":"CheckAlive","parts":{"MyClusterId":"B1"}}
{"message":"CheckAlive","parts":{}}
{"message":"CheckAlive","parts":{"MyClusterId":"B1","Extra":"x"}}
{"message":"PriceChange","parts":{"ClockId":1.5,"Price":1,"StepValue":1}}
{"message":"LoginResponse"}
{"message":"CheckAlive","trigger":"CA","parts":{"MyClusterId":"B1"}}
)";
    const ProgramRun r = Wire({"encode", "--catalogue", "clock", "--hex"}, lines);
    EXPECT_EQ(r.exitCode, 1);
    // Only the first line is encoded; each other line gives one error, and the run exits 1.
    EXPECT_EQ(r.out.trimmed().split('\n').size(), 1) << "only the first line is whole";
    const QList<QJsonObject> errors = JsonLines(r.err);
    ASSERT_EQ(errors.size(), 5);
    EXPECT_EQ(errors[0]["error"].toString(), "part 'MyClusterId' of CheckAlive is missing");
    EXPECT_EQ(errors[1]["error"].toString(), "CheckAlive has no part 'Extra'");
    EXPECT_EQ(errors[2]["error"].toString(),
              "part 'ClockId' of PriceChange cannot take that value");
    EXPECT_EQ(errors[3]["error"].toString(), "no message 'LoginResponse' in the catalogue");
    // The last error reports its line number, counted from 1.
    EXPECT_EQ(errors[4]["line"].toInt(), 6);

    // The first line alone, named but without --catalogue, fails, and the error names the missing
    // option.
    const ProgramRun unnamed = Wire({"encode"}, lines.left(lines.indexOf('\n')));
    EXPECT_EQ(unnamed.exitCode, 1);
    EXPECT_TRUE(unnamed.err.contains("--catalogue")) << unnamed.err.constData();
    // An unknown catalogue name exits 2, as an unknown command does.
    EXPECT_EQ(Wire({"decode", "--catalogue", "market"}, {}).exitCode, 2);
}
