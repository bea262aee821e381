#include "app/prompter.h"

#include "app/dialogfrm.h"

#include <QMessageBox>

namespace farbidder::app {

using namespace Qt::StringLiterals;

namespace {

const QString kTitle = u"Farbidder"_s;

// The system's texts end their lines with "\r\n" or a lone "\r"; Qt breaks lines at "\n" only.
QString Lines(const QString& text)
{
    return QString(text).replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
}

} // namespace

void TMessageBoxPrompter::Warning(const QString& text)
{
    QMessageBox::warning(parent_, kTitle, Lines(text), QMessageBox::Ok);
}

void TMessageBoxPrompter::Information(const QString& text)
{
    QMessageBox::information(parent_, kTitle, Lines(text), QMessageBox::Ok);
}

void TMessageBoxPrompter::Error(const QString& text)
{
    QMessageBox::critical(parent_, kTitle, Lines(text), QMessageBox::Ok);
}

bool TMessageBoxPrompter::AskYesNo(const QString& text)
{
    const TYesNoCaptions captions =
        YesNoCaptions ? YesNoCaptions() : TYesNoCaptions{u"Yes"_s, u"No"_s};
    return app::AskYesNo(parent_, Lines(text), captions);
}

} // namespace farbidder::app
