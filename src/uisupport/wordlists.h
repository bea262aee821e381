#pragma once

#include "uisupport/widgettranslation.h"
#include "support/translation.h"

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace farbidder::app {

class IPrompter;

// Word lists are files of their own, one per window, "<name>.tsv" in UTF-8: one row a line, the
// key and then one text per language column, separated by tabs. "\t", "\n", "\r" and "\\" stand
// for a tab, a line break, a carriage return and a backslash; empty lines and lines beginning
// with "#" are skipped. A row with fewer texts than columns gets empty texts; extra texts are
// dropped.
QStringList ParseWordList(const QString& text, int languages);

// Gives the window's translation its word list: from farbidder/wordlists/ in the XDG data
// folders when one is there (so an installation can correct a text without a new build), else
// the copy built into the program.
void LoadWordList(support::TBaseMultiLang& translation, const QString& name, int languages);

// The translation of one of the program's windows, with its word list of four columns (French,
// English and two more); a language beyond them is refused through the prompter.
std::unique_ptr<display::TMultiLang> NewTranslation(QWidget* owner, const QString& wordList,
                                                    IPrompter& prompter);

} // namespace farbidder::app
