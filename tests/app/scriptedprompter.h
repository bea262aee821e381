#pragma once

#include "app/prompter.h"

#include <QStringList>
#include <deque>
#include <gtest/gtest.h>

namespace farbidder::test {

// Answers every prompt without a person: records what was shown ("warning: text", ...) and
// answers yes/no questions from a script; a question nobody scripted fails the test.
class ScriptedPrompter final : public app::IPrompter {
public:
    void Warning(const QString& text) override { Record("warning", text); }
    void Information(const QString& text) override { Record("information", text); }
    void Error(const QString& text) override { Record("error", text); }
    bool AskYesNo(const QString& text) override
    {
        Record("question", text);
        if (answers.empty()) {
            ADD_FAILURE() << "unscripted question: " << text.toStdString();
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    QStringList shown;
    std::deque<bool> answers;

private:
    void Record(const char* kind, const QString& text)
    {
        shown << QString::fromLatin1(kind) + QStringLiteral(": ") + text;
    }
};

} // namespace farbidder::test
