/*
 * Tests reading version items from program files, turning a version text into a build number, and
 * the update check that decides from build numbers whether to force, offer or skip an update.
 * ApplicationVersion, FileVersionText and TQmx_VersionInfo_V100 run against this test program and
 * against probe programs built with and without items, and ReadVersionItems is fed damaged copies
 * of a probe. OfferUpdate is driven through UpdatePrompts callbacks that answer at once and
 * through a FakeOpener that records the addresses handed to the desktop.
 */
#include "support/clientupdate.h"
#include "support/versioninfo.h"
#include "support/versionitems.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace farbidder::support;

namespace {

// Paths of the probe program built with and without version items, fixed when the tests are built.
const QString kProbe = QStringLiteral(FARBIDDER_VERSION_PROBE);
const QString kBareProbe = QStringLiteral(FARBIDDER_BARE_PROBE);

TEST(ApplicationVersion, VersionTextBecomesTwoDigitsPerPiece)
{
    struct Case {
        QString text;
        int version;
    };
    for (const Case& c :
         {Case{u"1.4.3.0"_s, 1040300}, Case{u"1.2.3"_s, 1020301}, Case{u"1.0.3.12"_s, 1000312},
          Case{u"--"_s, 1010101}, Case{u""_s, 1010101}, Case{u"1.x.3.4"_s, 1010304},
          Case{u"1.2.3.4.5"_s, 1020304}, Case{u"10.20.300.0"_s, 102030000},
          Case{u"999.999.999.999"_s, 10000000}, Case{u"1.-5.0.0"_s, 10000000}})
        EXPECT_EQ(ApplicationVersion(c.text), c.version) << c.text.toStdString();
}

TEST(VersionItems, EveryProgramOfOursCarriesItsOwnItems)
{
    // This test program and a second, separately built program.
    EXPECT_EQ(FileVersionText(OwnProgramFile()), u"1.4.3.0"_s);
    EXPECT_EQ(ApplicationVersion(FileVersionText(OwnProgramFile())), 1040300);

    // Reads the items of the running test program itself: SetEXEName picks the file and Read fills
    // the items.
    TQmx_VersionInfo_V100 own;
    own.SetEXEName(QCoreApplication::applicationFilePath());
    own.Read();
    EXPECT_EQ(own.InternalName(), u"support_tests"_s);
    EXPECT_EQ(own.OriginalFilename(), u"support_tests"_s);

    TQmx_VersionInfo_V100 probe;
    probe.SetEXEName(kProbe);
    probe.Read();
    // AllItems returns eleven items in a fixed order; the accessors checked after it match the
    // entries at positions 3, 6 and 10, counted from 0.
    const QStringList expected = {u"1.4.3.0"_s,
                                  u"Version items probe"_s,
                                  u"Copyright (C) Korvane"_s,
                                  u"Built \"only\" to be read"_s,
                                  u"Korvane"_s,
                                  u"version_probe"_s,
                                  u"LEEG"_s,
                                  u"version_probe"_s,
                                  u"Farbidder"_s,
                                  u"1.4.3.0"_s,
                                  u"Dutch (Belgium)"_s};
    EXPECT_EQ(probe.AllItems(), expected);
    EXPECT_EQ(probe.Comments(), u"Built \"only\" to be read"_s);
    EXPECT_EQ(probe.LegalTrademarks(), u"LEEG"_s);
    EXPECT_EQ(probe.Language(), u"Dutch (Belgium)"_s);
}

TEST(VersionItems, FilesWithoutItemsGiveTheEmptyVersion)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(u"notes.txt"_s);
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The literal is split so that the hex escape ends after 7f; written as one literal, the
    // escape would also swallow the E, which is a hex digit. The file thus starts like an ELF
    // program but is not one.
    file.write("\x7f"
               "ELF but not really");
    file.close();
    // The bare probe, a file that only looks like a program and a path with no file all give the
    // placeholder text --, which maps to 1010101.
    for (const QString& name : {kBareProbe, text, dir.filePath(u"missing"_s)}) {
        EXPECT_EQ(FileVersionText(name), u"--"_s) << name.toStdString();
        EXPECT_EQ(ApplicationVersion(FileVersionText(name)), 1010101);
    }

    TQmx_VersionInfo_V100 info;
    info.SetEXEName(kProbe);
    info.Read();
    info.SetEXEName(kBareProbe);
    EXPECT_EQ(info.EXEName(), kBareProbe);
    // Reading a file without items leaves the items of the earlier read in place.
    info.Read();
    EXPECT_EQ(info.FileDescription(), u"Version items probe"_s); // kept from the earlier read
    // A name with no file behind it is not kept: EXEName becomes empty.
    info.SetEXEName(dir.filePath(u"missing"_s));
    EXPECT_TRUE(info.EXEName().isEmpty());
}

// Damaged program files: offsets and sizes from the file are never trusted.
TEST(VersionItems, DamagedProgramFilesAreReadSafely)
{
    QFile source(kProbe);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray original = source.readAll();
    // In an ELF note the name follows three 32-bit words (name size, descriptor size and type), so
    // the type sits 4 bytes before the name and the two sizes 12 and 8 bytes before it; the check
    // against 12 keeps those reads inside the data.
    const qsizetype note = original.indexOf("Farbidder");
    ASSERT_GT(note, 12);
    quint32 type = 0;
    std::memcpy(&type, original.constData() + note - 4, sizeof type);
    ASSERT_EQ(type, 1u); // the name of our note, not some other mention of it

    // Both helpers take the bytes by value, so each damaged copy changes one field of an otherwise
    // unchanged original.
    auto poke64 = [](QByteArray bytes, qsizetype at, quint64 value) {
        std::memcpy(bytes.data() + at, &value, sizeof value);
        return bytes;
    };
    auto poke32 = [](QByteArray bytes, qsizetype at, quint32 value) {
        std::memcpy(bytes.data() + at, &value, sizeof value);
        return bytes;
    };
    const QList<QByteArray> damaged = {
        original.left(20),
        original.left(64),
        original.left(original.size() / 2),
        poke64(original, 0x28, ~quint64{0}),     // section table far beyond the end
        poke32(original, 0x3c, 0xffffffff),      // absurd section count and name index
        poke32(original, note - 8, 0xfffffff0),  // descriptor size of our note
        poke32(original, note - 12, 0x7fffffff), // name size of our note
    };
    QTemporaryDir dir;
    for (qsizetype i = 0; i < damaged.size(); ++i) {
        const QString name = dir.filePath(QString::number(i));
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged[i]);
        file.close();
        const std::optional<VersionItems> items = ReadVersionItems(name);
        // The read has to return for every copy; the result may be no items at all, or at most 12.
        EXPECT_TRUE(!items || items->size() <= 12) << i;
    }
}

// Records every address it is asked to open and reports success or failure as set in works.
struct FakeOpener final : IUrlOpener {
    bool OpenUrl(const QString& url) override
    {
        opened.append(url);
        return works;
    }
    QStringList opened;
    bool works = true;
};

// The update check with its prompts answered at once: whether the program must end.
bool EndsProgram(int build, const UpdateOffer& offer, const UpdatePrompts& prompts,
                 IUrlOpener& opener)
{
    // The callback reports whether the program should end. ends stays false when the callback is
    // never called, and the result also needs OfferUpdate itself to return true.
    bool ends = false;
    return OfferUpdate(build, offer, prompts, opener,
                       [&ends](bool endsProgram) { ends = endsProgram; }) &&
           ends;
}

TEST(UpdateCheck, OldBuildsAreForcedOrOfferedTheUpdate)
{
    constexpr int kThisBuild = 1040300;
    const QString url = u"https://example.org/farbidder/setup"_s;
    struct Case {
        int work;
        int current;
        bool answerYes;
        bool ends;
        QString shown; // the text of the question or confirmation, empty when none
    };
    // With this build at 1040300, a first value above it forces the update: message 1 is shown and
    // the program ends whatever the answer. A newer second value with the first not above it asks
    // question 2 and ends only on yes. When neither value is newer than this build, nothing is
    // shown. The address is opened exactly when the program ends.
    const Case cases[] = {
        {1040301, 1040301, false, true, u"new version 1"_s},
        {1040300, 1040301, true, true, u"new version 2"_s},
        {1040300, 1040301, false, false, u"new version 2"_s},
        {1040300, 1040300, true, false, QString()},
        {1000000, 1000000, true, false, QString()},
    };
    for (const Case& c : cases) {
        QString shown;
        // Turns @msgNewVersion1 into new version 1, so the shown text names the message. The
        // second prompt informs and then continues; the third asks and answers at once with the
        // case's choice.
        const UpdatePrompts prompts{[](const QString& key) {
                                        return key.mid(1).toLower().replace(u"msgnewversion"_s,
                                                                            u"new version "_s);
                                    },
                                    [&](const QString& text, std::function<void()> then) {
                                        shown = text;
                                        then();
                                    },
                                    [&](const QString& text, std::function<void(bool)> answer) {
                                        shown = text;
                                        answer(c.answerYes);
                                    }};
        FakeOpener opener;
        EXPECT_EQ(EndsProgram(kThisBuild, {c.work, c.current, url}, prompts, opener), c.ends)
            << c.work << " " << c.current;
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(opener.opened, c.ends ? QStringList{url} : QStringList{});
    }
}

// Real download addresses hold spaces and "|". Only web addresses are opened (the address comes
// from the network and must not start a local program), in exactly the form that was checked;
// an address that is not opened is told to the user, and only a build no longer accepted ends.
TEST(UpdateCheck, AddressesAreOpenedAsCheckedOrTheUserIsTold)
{
    const QString setup = u"https://example.org/setup.exe"_s;
    struct Case {
        QString address;
        bool forced;
        bool openerWorks;
        QString handedOn; // what the desktop was given, empty when nothing
        bool ends;
    };
    // A space becomes %20 and | becomes %7C while an existing %20 is kept, and outer spaces are
    // trimmed. A file address, a bare path, a script address, an http address without a host and
    // an empty address are never handed on. When the opener fails, the address was still handed
    // on. When nothing is opened, only a forced build ends; an offered update that is opened ends
    // as well.
    const Case cases[] = {
        {u"https://example.org/get it/setup|1.exe"_s, true, true,
         u"https://example.org/get%20it/setup%7C1.exe"_s, true},
        {u" http://example.org/a%20b/setup.exe "_s, false, true,
         u"http://example.org/a%20b/setup.exe"_s, true},
        {u"file:///usr/bin/xterm"_s, true, true, QString(), true},
        {u"/usr/bin/xterm"_s, false, true, QString(), false},
        {u"javascript:alert(1)"_s, true, true, QString(), true},
        {u"http:xterm"_s, true, true, QString(), true},
        {QString(), true, true, QString(), true},
        {setup, false, false, setup, false},
        {setup, true, false, setup, true},
    };
    for (const Case& c : cases) {
        QStringList shown;
        const UpdatePrompts prompts{[](const QString& key) { return key; },
                                    [&](const QString& text, std::function<void()> then) {
                                        shown << text;
                                        then();
                                    },
                                    [&](const QString& text, std::function<void(bool)> answer) {
                                        shown << text;
                                        answer(true);
                                    }};
        FakeOpener opener;
        opener.works = c.openerWorks;
        // 1040301 is above this build and forces the update; 1040300 leaves it offered, since the
        // second value 1040301 is newer.
        const int work = c.forced ? 1040301 : 1040300;
        const std::string name = c.address.toStdString();
        EXPECT_EQ(EndsProgram(1040300, {work, 1040301, c.address}, prompts, opener), c.ends)
            << name;
        EXPECT_EQ(opener.opened, c.handedOn.isEmpty() ? QStringList() : QStringList{c.handedOn})
            << name;
        const bool opened = !c.handedOn.isEmpty() && c.openerWorks;
        if (opened)
            continue;
        // Whenever nothing was opened, the last text shown names the trimmed address so the user
        // can fetch it by hand.
        ASSERT_FALSE(shown.isEmpty()) << name;
        EXPECT_TRUE(shown.back().contains(c.address.trimmed())) << shown.back().toStdString();
        if (c.handedOn.isEmpty()) {
            // With an identity lookup, keys appear as their own text, and message 1 must not
            // appear when no address was handed on.
            EXPECT_FALSE(shown.contains(u"@msgNewVersion1"_s)) << "no download is on its way";
        }
    }
}

} // namespace
