/*
 * Defers message boxes and questions to the event loop. AfterHandler posts a zero-delay single
 * shot on the application object, and the default ShowLater and AskLater use it to call the modal
 * functions later, then pass on the close or the answer.
 */
#include "client/prompter.h"

#include <QCoreApplication>
#include <QTimer>

namespace farbidder::app {

void AfterHandler(std::function<void()> show)
{
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(show));
}

void IPrompter::ShowLater(TPromptKind kind, const QString& text, std::function<void()> closed)
{
    AfterHandler([this, kind, text, closed = std::move(closed)] {
        switch (kind) {
        case TPromptKind::Warning:
            Warning(text);
            break;
        case TPromptKind::Information:
            Information(text);
            break;
        case TPromptKind::Error:
            Error(text);
            break;
        }
        // closed is optional, and it runs only after the modal box has returned.
        if (closed)
            closed();
    });
}

void IPrompter::AskLater(const QString& text, std::function<void(bool yes)> answer)
{
    AfterHandler([this, text, answer = std::move(answer)] { answer(AskYesNo(text)); });
}

} // namespace farbidder::app
