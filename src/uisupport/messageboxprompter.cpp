/*
 * Shows prompts as Qt message boxes and TDialog_frm questions, in two modes. Warning, Information,
 * Error and AskYesNo block in a modal box until it is closed, each first calling
 * support::CheckNoNetworkDispatch with a description. ShowLater and AskLater hand a lambda to
 * AfterHandler; when it runs, the lambda opens a window-modal dialog through OpenAndForget and
 * reports the result to the given callback. Every text passes through Lines first.
 */
#include "uisupport/messageboxprompter.h"

#include "support/reentrancyguard.h"
#include "uisupport/yesnodialog.h"

#include <QMessageBox>
#include <QPointer>

namespace farbidder::app {

using namespace Qt::StringLiterals;

namespace {

const QString kTitle = u"Farbidder"_s;

// The system's texts end their lines with "\r\n" or a lone "\r"; Qt breaks lines at "\n" only.
QString Lines(const QString& text)
{
    // Replaces "\r\n" before a lone "\r", so "a\r\nb" gets one line break, not two.
    return QString(text).replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
}

QMessageBox::Icon IconOf(TPromptKind kind)
{
    switch (kind) {
    case TPromptKind::Information:
        return QMessageBox::Information;
    case TPromptKind::Error:
        return QMessageBox::Critical;
    case TPromptKind::Warning:
        break;
    }
    // Warning, and any other value, gets the warning icon.
    return QMessageBox::Warning;
}

// Opened without a nested event loop; it frees itself once closed.
template <typename Dialog> void OpenAndForget(Dialog* dialog, std::function<void(int)> finished)
{
    // The dialog is deleted once closed, so no pointer to it may be kept after finished.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is the connection's context, so the slot goes away with it.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [finished = std::move(finished)](int result) {
                         if (finished)
                             finished(result);
                     });
    // open() returns at once; the result arrives only through finished.
    dialog->open();
}

} // namespace

void TMessageBoxPrompter::Warning(const QString& text)
{
    support::CheckNoNetworkDispatch("a modal warning");
    QMessageBox::warning(parent_, kTitle, Lines(text), QMessageBox::Ok);
}

void TMessageBoxPrompter::Information(const QString& text)
{
    support::CheckNoNetworkDispatch("a modal information box");
    QMessageBox::information(parent_, kTitle, Lines(text), QMessageBox::Ok);
}

void TMessageBoxPrompter::Error(const QString& text)
{
    support::CheckNoNetworkDispatch("a modal error box");
    QMessageBox::critical(parent_, kTitle, Lines(text), QMessageBox::Ok);
}

TYesNoCaptions TMessageBoxPrompter::Captions() const
{
    // Asked at every call, so a change of language shows at the next question.
    return YesNoCaptions ? YesNoCaptions() : TYesNoCaptions{u"Yes"_s, u"No"_s};
}

bool TMessageBoxPrompter::AskYesNo(const QString& text)
{
    support::CheckNoNetworkDispatch("a modal question");
    return app::AskYesNo(parent_, Lines(text), Captions());
}

void TMessageBoxPrompter::ShowLater(TPromptKind kind, const QString& text,
                                    std::function<void()> closed)
{
    // Through QPointer, a parent deleted before the lambda runs leaves the box with no parent
    // rather than a dangling one.
    AfterHandler([parent = QPointer<QWidget>(parent_), kind, text, closed = std::move(closed)] {
        auto* box = new QMessageBox(IconOf(kind), kTitle, Lines(text), QMessageBox::Ok, parent);
        OpenAndForget(box, [closed](int) {
            if (closed)
                closed();
        });
    });
}

void TMessageBoxPrompter::AskLater(const QString& text, std::function<void(bool yes)> answer)
{
    // The captions are taken now, at the call, not when the dialog opens.
    AfterHandler([parent = QPointer<QWidget>(parent_), text, captions = Captions(),
                  answer = std::move(answer)] {
        auto* dialog = new TDialog_frm(parent);
        dialog->SetMessage(Lines(text));
        dialog->SetCaptions(captions);
        // Any result but Accepted, including closing the window, answers no.
        OpenAndForget(dialog, [answer](int result) { answer(result == QDialog::Accepted); });
    });
}

} // namespace farbidder::app
