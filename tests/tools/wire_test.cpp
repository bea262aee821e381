// The wire tool, run as operators run it: bytes in, JSON out, through a real process.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ProgramRun RunProgram(const QString& program, const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(20000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

ProgramRun Wire(const QStringList& args, const QByteArray& input)
{
    return RunProgram(QStringLiteral(WIRE_BIN), args, input);
}

QList<QJsonObject> JsonLines(const QByteArray& text)
{
    QList<QJsonObject> out;
    for (const QByteArray& line : text.split('\n')) {
        if (!line.isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    }
    return out;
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
                    const QJsonArray values = g["values"].toArray();
                    const QJsonArray expected = s["body"].toArray();
                    EXPECT_EQ(values, expected) << qPrintable(where);
                    if (!g.contains(QStringLiteral("internal"))) {
                        EXPECT_EQ(g["serial"].toInteger(), s["serial"].toInteger())
                            << qPrintable(where);
                        EXPECT_EQ(g["messageSerial"].toInteger(), s["messageSerial"].toInteger());
                    }
                    const bool plainUdp = QByteArrayView(layout) == "marvo" &&
                                          QByteArrayView(connection) == "udp" &&
                                          !g.contains(QStringLiteral("internal"));
                    EXPECT_EQ(g["clientId"].toInt(), plainUdp ? 5 : -1) << qPrintable(where);
                    const bool tagged =
                        QByteArrayView(layout) == "kdz" || QByteArrayView(connection) == "serial";
                    if (tagged) {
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
    const ProgramRun encoded = Wire({"encode", "--aes"}, kMessages);
    ASSERT_EQ(encoded.exitCode, 0);
    EXPECT_EQ(encoded.out.count('\r'), 4);
    const ProgramRun decoded = Wire({"decode", "--aes"}, encoded.out);
    EXPECT_EQ(JsonLines(decoded.out).size(), 4);
}

TEST(WireTool, AesFrameMatchesOpenSsl)
{
    const QByteArray line = R"({"trigger":"Li","body":["7","192.0.2.7","F"],"serial":12})";
    const QByteArray frame = QByteArray::fromHex(Wire({"encode", "--hex"}, line).out.trimmed());
    QByteArray padded = frame.left(frame.size() - 1); // without the CR
    padded.append(QByteArray((16 - padded.size() % 16) % 16, '\0'));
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
    for (int i = 0; i < 4000; ++i)
        junk += static_cast<char>((i * 7919) % 256);
    for (const char* connection : {"tcp", "udp", "serial"}) {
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
    EXPECT_EQ(Wire({"decode", "--hex"}, "zz\n").exitCode, 1);
    const ProgramRun bad = Wire({"encode"}, "{\"body\":[1]}\nnot json\n");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(JsonLines(bad.err).size(), 2);
    EXPECT_EQ(Wire({"frobnicate"}, {}).exitCode, 2);
}
