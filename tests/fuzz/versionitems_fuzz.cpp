// The version-item reader over any file: an ELF header, section table and note that lie about
// their sizes and offsets must give nothing or items, never a read outside the file.
#include "storedfile.h"
#include "support/versionitems.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    farbidder::support::ReadVersionItems(farbidder::test::WriteScratchFile("program", bytes));
    return 0;
}
