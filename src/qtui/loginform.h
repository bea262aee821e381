#pragma once

#include "uisupport/widgettranslation.h"
#include "support/timer.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;

namespace farbidder::support {
class TDialUp;
class TRegInst;
} // namespace farbidder::support

namespace farbidder::app {

class IPrompter;

// The log-in and settings form. Page 0 asks for the password beside the buyer code and, in slave
// mode, connects by itself after a short count-down; page 1 changes and saves the settings. It
// is made once and shown modally for every log-in: Accepted means connect, and the settings
// object then holds the password and the buyer id of this log-in.
class TfrmStartup : public QDialog {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds WaitStep{100};

    TfrmStartup(support::TRegInst& settings, IPrompter& prompter, const QString& fileVersion,
                const support::TimerFactory& timers = support::QtTimerFactory(),
                QWidget* parent = nullptr);
    ~TfrmStartup() override;

    // The dial-up entries for the settings page, or nothing when there is no dial-up component
    // or it could not list them.
    std::function<std::optional<QStringList>()> ListDialUpEntries;
    // The entry chosen on the settings page, told at every activation and every change.
    std::function<void(const QString& entry)> OnDialUpEntryChosen;
    // Connect was pressed, by the buyer or by the count-down: the main window takes the language
    // and its captions.
    std::function<void()> OnConnect;

    display::TMultiLang& Translation() { return *translation_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildOverviewPage();
    void BuildSettingsPage();
    void ShowOverview();
    void ListDialUp();
    void CountDown();
    void Connect();
    void StopOrCancel();
    void ChangeSettings();
    void Save();
    void CancelSettings();
    void ShowVersion();
    QRadioButton* AddLanguage(const char* name, int language, int column);

    support::TRegInst& settings_;
    IPrompter& prompter_;
    QString fileVersion_;
    std::unique_ptr<display::TMultiLang> translation_;
    std::unique_ptr<support::ITimer> tmrWait_;

    QLabel* pnlVersie_;
    QStackedWidget* ntbSetup_;
    QLineEdit* edtBuyerClusterId_;
    QLineEdit* edtPassword_;
    QProgressBar* prgWaitTime_;
    QPushButton* cmdStart_;
    QPushButton* cmdStop_;
    QPushButton* btnChangeSettings_;
    QTabWidget* pgSettings_;
    QButtonGroup* languages_;
    QLineEdit* edtclusterid_;
    QCheckBox* chUseDialup_;
    QComboBox* cbDialUpConnections_;
    QCheckBox* cbLan_;
    QPushButton* cmdBewaar_;
    QPushButton* cmdCancel_;
};

// The entries of the dial-up component, for TfrmStartup::ListDialUpEntries: nothing when the
// component could not list them.
std::function<std::optional<QStringList>()> DialUpEntries(support::TDialUp& dialUp);

} // namespace farbidder::app
