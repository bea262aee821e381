/*
 * Reads the hall's lot catalogue from UTF-8 text, one lot per line with fields split at '#'.
 * LoadCatalogue opens the given file, or the built-in resource when the path is empty, refuses
 * anything over 4 MiB and hands the bytes to ParseCatalogue. ParseCatalogue decodes the text,
 * skips blank and "//" lines and passes every other line to ReadLot, which checks each field and
 * fills a THallLot. Parsing stops at the first bad line, and the error names the origin and the
 * line. A clock and lot number pair may appear only once, and a catalogue with no lots is refused.
 */
#include "hall/catalogue.h"

#include "engine/lotformats.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

namespace farbidder::hall {

namespace {

using namespace Qt::StringLiterals;
namespace lotfield = engine::lotfield;

// Every lot line must split into exactly this many fields.
constexpr qsizetype kFieldCount = lotfield::Count;
// A Qt resource path, opened instead of a file when LoadCatalogue gets an empty path.
constexpr char kBuiltIn[] = ":/hall/default-catalogue.lots";

// What the buyer's screen splits lot texts at: a field holding one would shift the others.
bool HoldsSeparatorOrControl(QByteArrayView field)
{
    // Bytes below 0x20 are control characters and 0x7f is DEL. A tab (0x09) inside a field
    // therefore rejects the line. A trailing '\r' never gets here, because ParseCatalogue chops it
    // first.
    for (const char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '|')
            return true;
    }
    return false;
}

std::optional<int> Whole(const QByteArray& field)
{
    bool ok = false;
    // Surrounding blanks are ignored, so " 12 " gives 12. An empty field, "12.5" or "12a" gives
    // nullopt.
    const int value = field.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Reads one line into a lot; returns the problem, empty when sound.
QString ReadLot(const QString& line, THallLot& lot)
{
    // toLatin1 would silently replace characters above U+00FF, so they are refused here first,
    // with the character named.
    for (const QChar c : line) {
        if (c.unicode() > 0xff)
            return u"the character '%1' cannot be sent in 8-bit text"_s.arg(c);
    }
    const QByteArray latin1 = line.toLatin1();
    // Empty fields are kept by split, so "a##b" gives three fields. A trailing '#' adds one more
    // field and throws the count off.
    lot.Fields = latin1.split('#');
    if (lot.Fields.size() != kFieldCount)
        return u"%1 fields, expected %2 separated by '#'"_s.arg(lot.Fields.size()).arg(kFieldCount);
    for (qsizetype i = 0; i < kFieldCount; ++i) {
        if (HoldsSeparatorOrControl(lot.Fields[i]))
            return u"field %1 holds '|' or a control character"_s.arg(i);
    }
    const std::optional<int> clock = Whole(lot.Field(hallfield::Clock));
    // A missing or non-numeric clock fails here as well, since Whole returns nullopt.
    if (!clock || *clock < 1 || *clock > 2)
        return u"field 1 (clock) must be 1 or 2"_s;
    lot.Clock = *clock;
    // The comparison is exact after trimming, so "d" or "Dm" is refused.
    lot.SalesType = lot.Field(hallfield::SalesType).trimmed();
    if (lot.SalesType != "D" && lot.SalesType != "DM")
        return u"field 2 (sale method) must be D or DM"_s;
    lot.LotNumber = lot.Field(lotfield::LotNumber).trimmed();
    if (lot.LotNumber.isEmpty())
        return u"field 4 (lot number) is empty"_s;
    // Boat and species only need something other than blanks. The message gives the field index
    // and its name.
    for (const qsizetype required : {lotfield::Boat, lotfield::Species}) {
        if (lot.Field(required).trimmed().isEmpty())
            return u"field %1 (%2) is empty"_s.arg(required).arg(
                required == lotfield::Boat ? u"boat"_s : u"species"_s);
    }
    const std::optional<int> minimum = Whole(lot.Field(lotfield::MinimumPrice));
    if (!minimum || *minimum < 0)
        return u"field 7 (minimum price in cents) must be a whole number of at least 0"_s;
    const std::optional<int> start = Whole(lot.Field(lotfield::Price));
    // The start must lie strictly above the minimum: with a minimum of 100 cents, 100 is refused
    // and 101 is accepted.
    if (!start || *start <= *minimum)
        return u"field 8 (starting price in cents) must be a whole number above the minimum "
               u"price"_s;
    const std::optional<int> boxes = Whole(lot.Field(lotfield::Boxes));
    if (!boxes || *boxes < 1)
        return u"field 14 (boxes) must be a whole number of at least 1"_s;
    bool weightOk = false;
    // A decimal comma is accepted, so "12,5" reads as 12.5 kg. "0" or "-1" fails the check below.
    const double weight = QString::fromLatin1(lot.Field(lotfield::Weight))
                              .trimmed()
                              .replace(u',', u'.')
                              .toDouble(&weightOk);
    if (!weightOk || weight <= 0.0)
        return u"field 13 (weight) must be a number above 0"_s;
    // The numeric members are set only after every check passes. A refused line may still leave
    // Fields, Clock, SalesType and LotNumber filled.
    lot.MinPrice = *minimum;
    lot.StartPrice = *start;
    lot.Boxes = *boxes;
    lot.WeightKg = weight;
    return {};
}

} // namespace

std::optional<TCatalogue> ParseCatalogue(QByteArrayView text, const QString& origin, QString& error)
{
    // The decoder reports invalid UTF-8 through hasError instead of only substituting replacement
    // characters, so bad bytes stop the load.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(text);
    if (decoder.hasError()) {
        error = u"%1: not UTF-8 text"_s.arg(origin);
        return std::nullopt;
    }
    TCatalogue catalogue;
    QSet<QByteArray> seen;
    // Lines split at '\n' only. Windows line ends are handled by chopping the '\r' below.
    const QStringList lines = decoded.split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(u'\r'))
            line.chop(1);
        // The test is made after trimming, so an indented "//" line also counts as a comment.
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u"//"_s))
            continue;
        THallLot lot;
        QString problem = ReadLot(line, lot);
        // The key is, for example, "1/A12": the same lot number may appear once on clock 1 and
        // once on clock 2. It is built even for a bad line but is used only when ReadLot found no
        // problem.
        const QByteArray key = QByteArray::number(lot.Clock) + '/' + lot.LotNumber;
        if (problem.isEmpty() && seen.contains(key))
            problem = u"lot %1 of clock %2 appears twice"_s.arg(QString::fromLatin1(lot.LotNumber))
                          .arg(lot.Clock);
        if (!problem.isEmpty()) {
            // n + 1 gives the 1-based line in the file, counting blank and comment lines too.
            error = u"%1, line %2: %3"_s.arg(origin).arg(n + 1).arg(problem);
            return std::nullopt;
        }
        seen.insert(key);
        catalogue.Lots.append(std::move(lot));
    }
    // A file holding only comments or blank lines ends up here.
    if (catalogue.Lots.isEmpty()) {
        error = u"%1: no lots"_s.arg(origin);
        return std::nullopt;
    }
    return catalogue;
}

std::optional<TCatalogue> LoadCatalogue(const QString& path, QString& error)
{
    const QString name = path.isEmpty() ? QString::fromLatin1(kBuiltIn) : path;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        error = u"%1: %2"_s.arg(name, file.errorString());
        return std::nullopt;
    }
    // A catalogue is a few hundred lines; anything far larger is not one.
    constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    // The size is checked before readAll, so an oversized file is never read into memory. The
    // limit is 4 × 1024 × 1024 = 4,194,304 bytes.
    if (file.size() > kMaxBytes) {
        error = u"%1: larger than 4 MiB"_s.arg(name);
        return std::nullopt;
    }
    return ParseCatalogue(file.readAll(), name, error);
}

} // namespace farbidder::hall
