/*
 * Turns a word-list file into the flat word sequence that a translation uses. ParseWordList splits
 * lines into tab-separated cells and Unescape decodes each cell. LoadWordList reads the file from
 * the data folders or else from the built-in resource. NewTranslation ties a window's translation
 * to its list and to the prompter.
 */
#include "uisupport/wordlists.h"

#include "client/prompter.h"

#include <QFile>
#include <QStandardPaths>
#include <optional>

namespace farbidder::app {

using namespace Qt::StringLiterals;

namespace {

QString Unescape(QStringView cell)
{
    QString text;
    text.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        // A backslash that ends the cell is kept as it is.
        if (cell[i] != u'\\' || i + 1 == cell.size()) {
            text += cell[i];
            continue;
        }
        switch (const QChar next = cell[++i]; next.unicode()) {
        case u't':
            text += u'\t';
            break;
        case u'n':
            text += u'\n';
            break;
        case u'r':
            text += u'\r';
            break;
        default: // "\\" and any other escaped character stand for themselves
            text += next;
        }
    }
    return text;
}

std::optional<QString> ReadText(const QString& fileName)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

} // namespace

QStringList ParseWordList(const QString& text, int languages)
{
    QStringList words;
    const QStringList lines = text.split(u'\n');
    // Every kept line yields languages + 1 words, key first. With 4 languages, a line holding key,
    // A and B gives key, A, B and two empty texts.
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QList<QStringView> cells = QStringView(line).split(u'\t');
        for (int i = 0; i <= languages; ++i)
            words += i < cells.size() ? Unescape(cells[i]) : QString();
    }
    return words;
}

void LoadWordList(support::TBaseMultiLang& translation, const QString& name, int languages)
{
    const QString relative = u"farbidder/wordlists/"_s + name + u".tsv"_s;
    std::optional<QString> text =
        ReadText(QStandardPaths::locate(QStandardPaths::GenericDataLocation, relative));
    // locate returns an empty path when no file is found, and ReadText treats that as missing, so
    // the resource copy is tried.
    if (!text)
        text = ReadText(u":/"_s + relative);
    translation.Languages = languages;
    // With neither file present, the word list is empty.
    translation.Words = ParseWordList(text.value_or(QString()), languages);
}

std::unique_ptr<display::TMultiLang> NewTranslation(QWidget* owner, const QString& wordList,
                                                    IPrompter& prompter)
{
    constexpr int kLanguages = 4;
    auto translation = std::make_unique<display::TMultiLang>(owner);
    LoadWordList(*translation, wordList, kLanguages);
    // The prompter is captured by reference and must outlive the translation.
    translation->ShowRefusal = [&prompter](const QString& text) { prompter.Information(text); };
    return translation;
}

} // namespace farbidder::app
