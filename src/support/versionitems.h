#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace farbidder::support {

// The version items a program file of ours carries: name and text, in the order they were built
// in. Each of our programs holds them in an ELF note (owner "Farbidder", type 1, in the section
// .note.farbidder.version) made by the build's farbidder_version_items(); its descriptor is a
// run of NUL-terminated texts, name and value alternating, starting with "Translation" and a
// BCP 47 language tag.
using VersionItems = QList<std::pair<QString, QString>>;

// The items of the given file; nothing when it is no ELF file of this machine or carries no
// such note. Malformed files are read defensively and never trusted for sizes or offsets.
std::optional<VersionItems> ReadVersionItems(const QString& fileName);

// The running program's own file.
QString OwnProgramFile();

} // namespace farbidder::support
