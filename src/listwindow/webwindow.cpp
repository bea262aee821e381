/*
 * Builds a browser window whose page filters every navigation. Main-frame web addresses reach
 * Navigating, which updates the history, the address box, the status panel and the back and
 * forward buttons. Any other address is refused, and the buyer is warned through a queued call.
 * Back and forward only ask the history for an address and navigate there; the history changes
 * when the page reports the navigation. A close during a print hides the window, and printFinished
 * frees it.
 */
#include "listwindow/webwindow.h"

#include "uisupport/busyindicator.h"
#include "uisupport/logo.h"
#include "client/prompter.h"
#include "uisupport/wordlists.h"
#include "support/webaddress.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace farbidder::app {

using namespace Qt::StringLiterals;

namespace {

// Tells the window every address the browser's main frame is about to go to, and goes only to
// web pages: the list pages come from the network and may lead anywhere, and a local file or a
// script must never be shown (a frame inside a page may still be blank).
class ReportingPage final : public QWebEnginePage {
public:
    ReportingPage(std::function<void(const QUrl&)> navigating,
                  std::function<void(const QUrl&)> refused, QObject* parent)
        : QWebEnginePage(parent), navigating_(std::move(navigating)), refused_(std::move(refused))
    {
    }

protected:
    // A main-frame address that is not a web address is reported and blocked. A frame inside a
    // page may load only an about: address, such as about:blank. Web addresses are always
    // accepted, and main-frame ones are reported before loading.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (!support::IsWebAddress(url)) {
            if (isMainFrame)
                refused_(url);
            return !isMainFrame && url.scheme() == u"about"_s;
        }
        if (isMainFrame)
            navigating_(url);
        return true;
    }

private:
    std::function<void(const QUrl&)> navigating_;
    std::function<void(const QUrl&)> refused_;
};

// The default ChoosePrinter: true only when the buyer accepts the print dialog.
bool AskForPrinter(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

TfrmWeb::TfrmWeb(int language, IPrompter& prompter, QWidget* parent)
    : QMainWindow(parent), ChoosePrinter(AskForPrinter), prompter_(prompter),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)), browser_(new QWebEngineView),
      urls_(new QComboBox), addressPanel_(new QLabel), animation_(new TBusyIndicator),
      toolBar_(new QToolBar), addressBar_(new QToolBar)
{
    setObjectName(u"frmWeb"_s);
    // Closing frees the window, which emits the destroyed signal the list-page server waits for.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(ApplicationIcon());
    resize(1024, 768);

    browser_->setObjectName(u"WebBrowser1"_s);
    // The page is parented to the browser, so it is deleted with it; both callbacks call back into
    // this window.
    browser_->setPage(new ReportingPage([this](const QUrl& url) { Navigating(url); },
                                        [this](const QUrl& url) { Refuse(url); }, browser_));
    connect(browser_, &QWebEngineView::loadStarted, this, [this] { ShowLoading(true); });
    connect(browser_, &QWebEngineView::loadFinished, this, [this] { ShowLoading(false); });
    // The end of a print clears printing_; if the buyer closed the window meanwhile, the window is
    // freed now, after this handler returns.
    connect(browser_, &QWebEngineView::printFinished, this, [this] {
        printing_ = false;
        if (closeAfterPrint_)
            deleteLater();
    });
    setCentralWidget(browser_);

    QStyle* look = style();
    back_ = NewAction("BackAction", u"Retour"_s, look->standardIcon(QStyle::SP_ArrowBack));
    back_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    forward_ =
        NewAction("ForwardAction", u"Suivant"_s, look->standardIcon(QStyle::SP_ArrowForward));
    forward_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    stop_ = NewAction("StopAction", u"Annuler"_s, look->standardIcon(QStyle::SP_BrowserStop));
    refresh_ =
        NewAction("RefreshAction", u"Actualiser"_s, look->standardIcon(QStyle::SP_BrowserReload));
    refresh_->setShortcut(QKeySequence(Qt::Key_F5));
    print_ = NewAction("acPrint", u"Imprimer"_s, QIcon(u":/farbidder/resources/print.svg"_s));
    homeAction_ = NewAction("acHome", u"Menu"_s, look->standardIcon(QStyle::SP_DirHomeIcon));
    // An empty address, when there is no entry, is ignored by Navigate.
    connect(back_, &QAction::triggered, this, [this] { Navigate(history_.BackAddress()); });
    connect(forward_, &QAction::triggered, this, [this] { Navigate(history_.ForwardAddress()); });
    connect(stop_, &QAction::triggered, browser_, &QWebEngineView::stop);
    connect(refresh_, &QAction::triggered, browser_, &QWebEngineView::reload);
    connect(print_, &QAction::triggered, this, &TfrmWeb::Print);
    connect(homeAction_, &QAction::triggered, this, &TfrmWeb::GoHome);

    // The home button is not on the tool bar: the list pages lead back to their menu themselves.
    toolBar_->setObjectName(u"ToolBar1"_s);
    toolBar_->setMovable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar_->addActions({back_, forward_, stop_, refresh_, print_});
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar_->addWidget(spacer);
    animation_->setObjectName(u"Animate1"_s);
    animation_->setFixedSize(32, 32);
    toolBar_->addWidget(animation_);
    addToolBar(toolBar_);

    urls_->setObjectName(u"URLs"_s);
    urls_->setToolTip(u"URL"_s);
    urls_->setEditable(true);
    // Typed addresses are not added by the box itself; Navigating puts them at the top once the
    // browser goes there.
    urls_->setInsertPolicy(QComboBox::NoInsert);
    urls_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(urls_->lineEdit(), &QLineEdit::returnPressed, this, &TfrmWeb::NavigateFromAddressBox);
    connect(urls_, &QComboBox::activated, this, &TfrmWeb::NavigateFromAddressBox);
    addressBar_->setObjectName(u"AddressBar"_s);
    addressBar_->setMovable(false);
    addressBar_->addWidget(urls_);
    // Puts the address bar on a row of its own.
    addToolBarBreak();
    addToolBar(addressBar_);

    addressPanel_->setObjectName(u"pnlAddress"_s);
    statusBar()->setObjectName(u"StatusBar1"_s);
    statusBar()->addWidget(addressPanel_, 1);
    // Hidden before BuildMenus, so the status bar's toggle starts unchecked.
    statusBar()->hide();

    BuildMenus();
    // With an empty history, both buttons start disabled; stop stays off until a load starts.
    ShowHistoryButtons();
    stop_->setEnabled(false);

    translation_ = NewTranslation(this, u"frm_web"_s, prompter);
    // The LANGUAGE setting counts from 1 and the word list's columns from 0.
    translation_->SetActiveLanguage(language - 1);
}

TfrmWeb::~TfrmWeb() = default;

QAction* TfrmWeb::NewAction(const char* name, const QString& text, const QIcon& icon)
{
    auto* action = new QAction(icon, text, this);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

void TfrmWeb::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(u"Fichier"_s);
    file->setObjectName(u"File1"_s);
    QAction* close = file->addAction(u"Fermer"_s, this, &QWidget::close);
    close->setObjectName(u"Close1"_s);

    QMenu* view = menuBar()->addMenu(u"Apperçu"_s);
    view->setObjectName(u"View1"_s);
    auto addToggle = [&](const char* name, const QString& text, QWidget* bar) {
        QAction* toggle = view->addAction(text);
        toggle->setObjectName(QString::fromLatin1(name));
        toggle->setCheckable(true);
        // isHidden rather than isVisible: before the window is shown, isVisible is false for every
        // bar.
        toggle->setChecked(!bar->isHidden());
        connect(toggle, &QAction::toggled, bar, &QWidget::setVisible);
    };
    addToggle("Toolbar1", u"Bar d'outil"_s, toolBar_);
    addToggle("Statusbar1", u"Bar d'état"_s, statusBar());
    addToggle("Addressbar1", u"Bar d'adresse"_s, addressBar_);
    view->addSeparator();
    view->addActions({stop_, refresh_, back_, forward_, homeAction_});
}

void TfrmWeb::SetAddressBoxEnabled(bool enabled)
{
    urls_->setEnabled(enabled);
}

void TfrmWeb::GoHome()
{
    // With no home address set, Navigate does nothing.
    urls_->setEditText(home_);
    Navigate(home_);
}

void TfrmWeb::Navigate(const QString& address)
{
    if (address.isEmpty())
        return;
    // User-style input is completed, so "example.com" becomes an http address.
    const QUrl url = QUrl::fromUserInput(address);
    if (support::IsWebAddress(url))
        browser_->setUrl(url);
    else
        Refuse(url);
}

// Told once the browser's call is over: a box must not run the event loop inside it.
void TfrmWeb::Refuse(const QUrl& url)
{
    const QString text =
        translation_->Lookup(u"@msgOnlyWebPages"_s) + u' ' + url.toString(QUrl::FullyEncoded);
    QMetaObject::invokeMethod(
        this, [this, text] { prompter_.Warning(text); }, Qt::QueuedConnection);
}

void TfrmWeb::NavigateFromAddressBox()
{
    // One Enter raises several signals (the line's return, the box's choice of a matching
    // entry); they all arrive before the loop comes back and make one navigation.
    if (addressBoxRequest_)
        return;
    // Set until the queued call runs, so the other signals of the same Enter return above.
    addressBoxRequest_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first so the next Enter is taken. fromAddressBox_ marks the next reported
            // navigation as typed.
            addressBoxRequest_ = false;
            fromAddressBox_ = true;
            Navigate(urls_->currentText().trimmed());
        },
        Qt::QueuedConnection);
}

void TfrmWeb::Navigating(const QUrl& url)
{
    const QString address = url.toString(QUrl::FullyEncoded);
    history_.Navigating(address);
    // Only typed addresses join the box's list, moved to the top without duplicates.
    if (fromAddressBox_) {
        fromAddressBox_ = false;
        if (const int known = urls_->findText(address); known >= 0)
            urls_->removeItem(known);
        urls_->insertItem(0, address);
    }
    // Every navigation, including back, forward and links, shows its address in the box and the
    // status panel.
    urls_->setEditText(address);
    addressPanel_->setText(address);
    ShowHistoryButtons();
}

void TfrmWeb::ShowHistoryButtons()
{
    back_->setEnabled(history_.CanGoBack());
    forward_->setEnabled(history_.CanGoForward());
}

void TfrmWeb::ShowLoading(bool loading)
{
    loading_ = loading;
    // Print checks pageLoaded_, so it refuses while a load runs.
    pageLoaded_ = !loading;
    stop_->setEnabled(loading);
    if (loading)
        animation_->Start();
    else
        animation_->Stop();
}

void TfrmWeb::Print()
{
    // Only a page that has completely loaded is printed, and one print at a time.
    if (!pageLoaded_ || printing_ || !ChoosePrinter(*printer_, this))
        return;
    // Set before printing, so a second Print and closeEvent see the print running until
    // printFinished.
    printing_ = true;
    browser_->print(printer_.get());
}

void TfrmWeb::closeEvent(QCloseEvent* event)
{
    if (!printing_) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The close is refused while the browser prints into printer_, because closing would free the
    // window. The window is only hidden, and printFinished frees it.
    event->ignore();
    hide();
    closeAfterPrint_ = true;
}

TfrmWeb* OpenListPage(const QString& title, const QString& address, bool addressBoxEnabled,
                      int language, IPrompter& prompter)
{
    try {
        // Held in a unique_ptr so a throw during setup frees the window; release hands it to the
        // window's own delete-on-close.
        auto window = std::make_unique<TfrmWeb>(language, prompter);
        window->setWindowTitle(title);
        window->SetHomeAddress(address);
        window->SetAddressBoxEnabled(addressBoxEnabled);
        // Queued, so the page loads after the window is shown and after the caller has connected
        // to it.
        QMetaObject::invokeMethod(window.get(), &TfrmWeb::GoHome, Qt::QueuedConnection);
        window->show();
        return window.release();
    } catch (const std::exception&) {
        // Only std::exception is caught; the caller gets null and refuses the request.
        return nullptr;
    }
}

} // namespace farbidder::app
