#pragma once

#include <QByteArrayView>
#include <QString>

namespace farbidder::test {

// A scratch folder for the run, emptied before each input, and the input written to a file in
// it: for the readers that only take a file name.
QString ScratchFolder();
QString WriteScratchFile(const QString& relativePath, QByteArrayView bytes);

} // namespace farbidder::test
