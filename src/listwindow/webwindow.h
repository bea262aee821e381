#pragma once

#include "listwindow/webhistory.h"
#include "uisupport/widgettranslation.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QPrinter;
class QToolBar;
class QUrl;
class QWebEngineView;

namespace farbidder::app {

class IPrompter;
class TBusyIndicator;

// A small browser window for the auction's list pages, with a history of its own: back and
// forward (Alt+Left, Alt+Right), stop, refresh (F5), print, an address box, and a busy animation
// while a page loads. It shows web pages (http, https) only. It frees itself when closed.
class TfrmWeb : public QMainWindow {
    Q_OBJECT
public:
    // language: the LANGUAGE setting; the window takes column LANGUAGE - 1 of its word list.
    TfrmWeb(int language, IPrompter& prompter, QWidget* parent = nullptr);
    ~TfrmWeb() override;

    void SetHomeAddress(const QString& address) { home_ = address; }
    void SetAddressBoxEnabled(bool enabled);
    // Puts the home address into the address box and goes there.
    void GoHome();

    const TWebHistory& History() const { return history_; }
    QWebEngineView* Browser() const { return browser_; }
    bool Loading() const { return loading_; }

    // Sets the window's printer up for a print, false to print nothing. By default the print
    // dialog asks the buyer.
    std::function<bool(QPrinter& printer, QWidget* parent)> ChoosePrinter;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* NewAction(const char* name, const QString& text, const QIcon& icon);
    void BuildMenus();
    void Navigate(const QString& address);
    void NavigateFromAddressBox();
    void Navigating(const QUrl& url);
    // Anything but a web page (http, https) is never shown; the buyer is told.
    void Refuse(const QUrl& url);
    void ShowLoading(bool loading);
    void ShowHistoryButtons();
    void Print();

    IPrompter& prompter_;
    std::unique_ptr<display::TMultiLang> translation_;
    TWebHistory history_;
    QString home_;
    bool addressBoxRequest_ = false;
    bool fromAddressBox_ = false;
    bool loading_ = false;
    bool pageLoaded_ = false;
    // The browser paints the pages on a thread of its own until it says it has finished: the
    // printer lives as long as the window, and a window closed while printing is freed only
    // after the print.
    std::unique_ptr<QPrinter> printer_;
    bool printing_ = false;
    bool closeAfterPrint_ = false;

    QWebEngineView* browser_;
    QComboBox* urls_;
    QLabel* addressPanel_;
    TBusyIndicator* animation_;
    QToolBar* toolBar_;
    QToolBar* addressBar_;
    QAction* back_;
    QAction* forward_;
    QAction* stop_;
    QAction* refresh_;
    QAction* print_;
    QAction* homeAction_;
};

// Opens a list page in a window of its own (not modal), titled and with the address box enabled
// as asked; the page is loaded once the window is up. Null when the window could not be made.
TfrmWeb* OpenListPage(const QString& title, const QString& address, bool addressBoxEnabled,
                      int language, IPrompter& prompter);

} // namespace farbidder::app
