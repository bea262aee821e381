/*
 * Reads the name and value pairs that a build stores in an ELF note, straight from the file bytes.
 * ReadVersionItems checks the identification bytes and then hands the file to ReadFromSections for
 * its 32- or 64-bit layout. That function reads the section header table in one block. For each
 * note section, FindItemsNote scans the notes for the owner and type below, and ParseItems splits
 * the first match into pairs. Each size and offset comes from the file, so every read is bounded
 * by the file size and a fixed limit, and any failure gives nothing.
 */
#include "support/versionitems.h"

#include <QFile>
#include <cstring>
#include <elf.h>

namespace farbidder::support {

using namespace Qt::StringLiterals;

namespace {

// Compared with its terminating NUL included, since ELF note name sizes count it.
constexpr char kOwner[] = "Farbidder";
constexpr quint32 kItemsNoteType = 1;
// Caps on what one note section and the section table may take in memory; anything larger is
// passed over.
constexpr qint64 kLargestNoteSection = 64 * 1024;
constexpr qint64 kLargestSectionTable = 1024 * 1024;

template <typename T> bool ReadStruct(QFile& file, qint64 offset, T& out)
{
    // Copies raw bytes into T without byte swapping, which is why ReadVersionItems accepts only
    // files in the machine's own byte order.
    return offset >= 0 && file.seek(offset) &&
           file.read(reinterpret_cast<char*>(&out), sizeof(T)) == static_cast<qint64>(sizeof(T));
}

QByteArray ReadBlock(QFile& file, quint64 offset, quint64 size, qint64 limit)
{
    // Size is checked against the file's remaining bytes by subtraction, so offset + size can
    // never overflow; a short read still returns fewer bytes, which callers compare.
    if (size > static_cast<quint64>(limit) || offset > static_cast<quint64>(file.size()) ||
        size > static_cast<quint64>(file.size()) - offset)
        return {};
    if (!file.seek(static_cast<qint64>(offset)))
        return {};
    return file.read(static_cast<qint64>(size));
}

quint64 Align4(quint64 n)
{
    // Note names and descriptors are padded to four bytes: 9 becomes 12, and 12 stays 12.
    return (n + 3) & ~quint64{3};
}

// The descriptor of our note among the notes of one SHT_NOTE section.
std::optional<QByteArray> FindItemsNote(const QByteArray& notes)
{
    quint64 at = 0;
    // Elf64_Nhdr is three 32-bit words, laid out the same as Elf32_Nhdr, so this loop serves both
    // file classes.
    while (at + sizeof(Elf64_Nhdr) <= static_cast<quint64>(notes.size())) {
        Elf64_Nhdr header{};
        // GCC 12 at -O3 takes Qt's shared empty array for the source and warns of an overread
        // the loop condition rules out. Clang has neither warning, nor the false alarm.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
        std::memcpy(&header, notes.constData() + at, sizeof header);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        const quint64 nameAt = at + sizeof header;
        const quint64 descAt = nameAt + Align4(header.n_namesz);
        const quint64 next = descAt + Align4(header.n_descsz);
        // A note that runs past the section ends the search in this section, since the notes after
        // it cannot be located.
        if (next > static_cast<quint64>(notes.size()))
            return std::nullopt;
        const bool ours = header.n_type == kItemsNoteType && header.n_namesz == sizeof kOwner &&
                          std::memcmp(notes.constData() + nameAt, kOwner, sizeof kOwner) == 0;
        if (ours)
            return notes.mid(static_cast<qsizetype>(descAt),
                             static_cast<qsizetype>(header.n_descsz));
        at = next;
    }
    return std::nullopt;
}

VersionItems ParseItems(const QByteArray& descriptor)
{
    // The descriptor ends with a NUL, so splitting leaves empty trailing pieces; they are dropped
    // before pairing.
    QList<QByteArray> texts = descriptor.split('\0');
    while (!texts.isEmpty() && texts.last().isEmpty())
        texts.removeLast();
    VersionItems items;
    // Takes two texts at a time: "A\0x\0B\0" gives one pair, and the lone name B is dropped.
    for (qsizetype i = 0; i + 1 < texts.size(); i += 2)
        items.append({QString::fromUtf8(texts[i]), QString::fromUtf8(texts[i + 1])});
    return items;
}

// Walks the section table of one ELF class (Elf32_* or Elf64_* types).
template <typename Ehdr, typename Shdr> std::optional<VersionItems> ReadFromSections(QFile& file)
{
    Ehdr elf{};
    // A header whose entry size differs from Shdr could not be read entry by entry; an offset of 0
    // means the file has no section table.
    if (!ReadStruct(file, 0, elf) || elf.e_shentsize != sizeof(Shdr) || elf.e_shoff == 0)
        return std::nullopt;
    quint64 count = elf.e_shnum;
    if (count == 0) { // more sections than the header can count: the real count is in entry 0
        Shdr first{};
        if (!ReadStruct(file, static_cast<qint64>(elf.e_shoff), first))
            return std::nullopt;
        count = first.sh_size;
    }
    // For Elf64_Shdr (64 bytes) this allows at most 16384 sections; the check comes before the
    // multiplication so the product cannot overflow.
    if (count > kLargestSectionTable / sizeof(Shdr))
        return std::nullopt;
    const QByteArray table =
        ReadBlock(file, elf.e_shoff, count * sizeof(Shdr), kLargestSectionTable);
    // ReadBlock returns an empty array when any bound fails, and a short read gives fewer bytes,
    // so a size mismatch means the table is incomplete.
    if (table.size() != static_cast<qsizetype>(count * sizeof(Shdr)))
        return std::nullopt;
    for (quint64 i = 0; i < count; ++i) {
        Shdr section{};
        std::memcpy(&section, table.constData() + i * sizeof(Shdr), sizeof section);
        if (section.sh_type != SHT_NOTE)
            continue;
        const QByteArray notes =
            ReadBlock(file, section.sh_offset, section.sh_size, kLargestNoteSection);
        if (const std::optional<QByteArray> descriptor = FindItemsNote(notes))
            return ParseItems(*descriptor);
    }
    return std::nullopt;
}

} // namespace

std::optional<VersionItems> ReadVersionItems(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    unsigned char ident[EI_NIDENT] = {};
    if (file.read(reinterpret_cast<char*>(ident), EI_NIDENT) != EI_NIDENT ||
        std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return std::nullopt;
    const unsigned char nativeData =
        QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ELFDATA2LSB : ELFDATA2MSB;
    if (ident[EI_DATA] != nativeData)
        return std::nullopt;
    if (ident[EI_CLASS] == ELFCLASS64)
        return ReadFromSections<Elf64_Ehdr, Elf64_Shdr>(file);
    if (ident[EI_CLASS] == ELFCLASS32)
        return ReadFromSections<Elf32_Ehdr, Elf32_Shdr>(file);
    return std::nullopt;
}

QString OwnProgramFile()
{
    // The link Linux keeps under /proc to the running executable; QFile gives an empty text when
    // it is no link.
    return QFile::symLinkTarget(u"/proc/self/exe"_s);
}

} // namespace farbidder::support
