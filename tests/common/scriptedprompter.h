#pragma once

#include "client/prompter.h"
#include "support/reentrancyguard.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace farbidder::test {

// Answers every prompt without a person: records what was shown ("warning: text", ...) and
// answers yes/no questions from a script; a question nobody scripted fails the test. A box asked
// for later is recorded when it opens, after the handler that asked has returned, like the
// program's, and is closed at once. Like the program's boxes, a modal one asked for inside a
// network handler is reported by the guard.
class ScriptedPrompter final : public app::IPrompter {
public:
    void Warning(const QString& text) override { Modal("warning", text); }
    void Information(const QString& text) override { Modal("information", text); }
    void Error(const QString& text) override { Modal("error", text); }
    bool AskYesNo(const QString& text) override
    {
        Modal("question", text);
        return Answer(text);
    }
    void ShowLater(app::TPromptKind kind, const QString& text,
                   std::function<void()> closed = {}) override
    {
        static constexpr const char* kKinds[] = {"warning", "information", "error"};
        const char* name = kKinds[static_cast<int>(kind)];
        QTimer::singleShot(0, &context_, [this, name, text, closed = std::move(closed)] {
            Record(name, text);
            if (closed)
                closed();
        });
    }
    void AskLater(const QString& text, std::function<void(bool yes)> answer) override
    {
        QTimer::singleShot(0, &context_, [this, text, answer = std::move(answer)] {
            Record("question", text);
            answer(Answer(text));
        });
    }

    QStringList shown;
    std::deque<bool> answers;

private:
    void Modal(const char* kind, const QString& text)
    {
        support::CheckNoNetworkDispatch("a modal box");
        Record(kind, text);
    }
    bool Answer(const QString& text)
    {
        if (answers.empty()) {
            ADD_FAILURE() << "unscripted question: " << text.toStdString();
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Record(const char* kind, const QString& text)
    {
        shown << QString::fromLatin1(kind) + QStringLiteral(": ") + text;
    }

    // Boxes still to open die with the prompter.
    QObject context_;
};

} // namespace farbidder::test
