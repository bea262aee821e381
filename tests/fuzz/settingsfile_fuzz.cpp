// The settings loader over any key file: it opens, reads every value the way the program does,
// and takes a write afterwards, whatever the file held.
#include "storedfile.h"
#include "support/settingsstore.h"

#include <QFileInfo>
#include <cstdint>

using farbidder::support::TInstellingen;

namespace {

const QString kKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Korvane\\Farbidder");

// Where the store keeps the key's file, relative to its root.
QString KeyFileInStore()
{
    const TInstellingen probe(kKey, farbidder::test::ScratchFolder());
    return QFileInfo(probe.FileName())
        .absoluteFilePath()
        .mid(farbidder::test::ScratchFolder().size() + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString keyFile = KeyFileInStore();
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    farbidder::test::WriteScratchFile(keyFile, bytes);

    TInstellingen key(kKey, farbidder::test::ScratchFolder());
    for (const char* name : {"LANGUAGE", "language", "LAN_BUYER", "", "Missing"}) {
        key.Read(QString::fromLatin1(name));
        key.UnreadableText(QString::fromLatin1(name));
    }
    key.Write(QStringLiteral("LANGUAGE"), 2);
    return 0;
}
