#include "storedfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>

namespace farbidder::test {

QString ScratchFolder()
{
    // Millions of inputs each write a file: in memory where the system offers it, not on disk.
    static const QString root = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                    ? QStringLiteral("/dev/shm")
                                    : QDir::tempPath();
    static QTemporaryDir folder(root + QStringLiteral("/farbidder-fuzz-XXXXXX"));
    return folder.path();
}

QString WriteScratchFile(const QString& relativePath, QByteArrayView bytes)
{
    QDir root(ScratchFolder());
    // Whatever the last input left (a file set aside, say) must not change this one's run.
    for (const QString& entry : root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        QFileInfo(root.filePath(entry)).isDir() ? QDir(root.filePath(entry)).removeRecursively()
                                                : root.remove(entry);
    const QString path = root.filePath(relativePath);
    root.mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), bytes.size()) != bytes.size())
        std::abort(); // the scratch folder itself failed: no input can be judged
    return path;
}

} // namespace farbidder::test
