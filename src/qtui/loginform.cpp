/*
 * Builds the log-in dialog as a stack of two pages, an overview page and a settings page, and
 * fills them from the shared settings object on every show. On the overview page, auto-login
 * advances a progress bar once per WaitStep tick and presses Connect when the bar is full. Connect
 * writes the log-in values into the settings and accepts the dialog. Save writes the settings page
 * back and stores it. Dial-up entries come from ListDialUpEntries whenever the dialog is
 * activated, and the chosen one goes out through OnDialUpEntryChosen. Any of the three callbacks
 * left empty is skipped.
 */
#include "qtui/loginform.h"

#include "uisupport/codeedit.h"
#include "uisupport/logo.h"
#include "client/prompter.h"
#include "uisupport/wordlists.h"
#include "support/dialup.h"
#include "support/settingsstore.h"
#include "support/clientsettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace farbidder::app {

using namespace Qt::StringLiterals;

namespace {

// Both page indices follow the order in which the constructor adds the pages, overview first and
// then settings, so swapping the two Build calls would swap their meaning.
constexpr int kOverviewPage = 0;
constexpr int kSettingsPage = 1;

// Returns the same pointer it was given, so a widget can be created and named in one expression,
// as the member initialisers do.
template <typename Widget> Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

// ntbSetup_ is created in the initialiser list because both Build methods add their pages to it.
// translation_ is only set at the end, but the language buttons use it only when clicked.
TfrmStartup::TfrmStartup(support::TRegInst& settings, IPrompter& prompter,
                         const QString& fileVersion, const support::TimerFactory& timers,
                         QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      settings_(settings), prompter_(prompter), fileVersion_(fileVersion), tmrWait_(timers()),
      pnlVersie_(Named(new QLabel, "pnlVersie")), ntbSetup_(Named(new QStackedWidget, "ntbSetup"))
{
    setObjectName(u"frmStartup"_s);
    setFixedSize(620, 400);
    setWindowIcon(ApplicationIcon());

    auto* title = Named(new QLabel(u"CRIEE DE KESTA"_s), "Label2");
    QFont big = title->font();
    // Doubles the inherited size, for example a 9-point font becomes 18 points.
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    title->setFont(big);
    auto* header = new QHBoxLayout;
    header->addWidget(NewLogo(72));
    header->addSpacing(12);
    header->addWidget(title, 1);

    pnlVersie_->setFrameShape(QFrame::Panel);
    pnlVersie_->setFrameShadow(QFrame::Sunken);
    pnlVersie_->setMinimumWidth(90);
    pnlVersie_->setAlignment(Qt::AlignCenter);
    auto* footer = new QHBoxLayout;
    footer->addStretch();
    footer->addWidget(pnlVersie_);

    BuildOverviewPage();
    BuildSettingsPage();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(ntbSetup_, 1);
    layout->addLayout(footer);

    translation_ = NewTranslation(this, u"frm_startup"_s, prompter_);

    // The timeout handler is set here, but ShowOverview is what starts the timer, and only when
    // auto-login is on.
    tmrWait_->OnTimeout = [this] { CountDown(); };
    // Only a button already inside the dialog can be its default button.
    cmdStart_->setDefault(true);

    // Opens the settings tabs on the general tab, found through the object name given in
    // BuildSettingsPage.
    pgSettings_->setCurrentWidget(pgSettings_->findChild<QWidget*>(u"tabAlgemeen"_s));
}

TfrmStartup::~TfrmStartup() = default;

void TfrmStartup::BuildOverviewPage()
{
    // The buyer code is only displayed here; ShowOverview fills it from the settings, and it is
    // edited through edtclusterid_ on the settings page.
    edtBuyerClusterId_ = Named(new QLineEdit, "edtBuyerClusterId");
    edtBuyerClusterId_->setReadOnly(true);
    MakeCodeEdit(*edtBuyerClusterId_);
    edtPassword_ = Named(new QLineEdit, "edtPassword");
    edtPassword_->setEchoMode(QLineEdit::Password);
    // One "*" per character typed.
    edtPassword_->setStyleSheet(u"lineedit-password-character: 42"_s);
    MakeCodeEdit(*edtPassword_);
    for (QLineEdit* edit : {edtBuyerClusterId_, edtPassword_})
        edit->setFixedWidth(200);

    prgWaitTime_ = Named(new QProgressBar, "prgWaitTime");
    prgWaitTime_->setTextVisible(false);
    // Hidden until ShowOverview finds auto-login on.
    prgWaitTime_->hide();

    cmdStart_ = Named(new QPushButton(u"Connecter"_s), "cmdStart");
    cmdStop_ = Named(new QPushButton(u"Annuler"_s), "cmdStop");
    btnChangeSettings_ = Named(new QPushButton(u"Modifer configuration"_s), "btnChangeSettings");
    connect(cmdStart_, &QPushButton::clicked, this, &TfrmStartup::Connect);
    connect(cmdStop_, &QPushButton::clicked, this, &TfrmStartup::StopOrCancel);
    connect(btnChangeSettings_, &QPushButton::clicked, this, &TfrmStartup::ChangeSettings);

    auto* fields = new QFormLayout;
    fields->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fields->addRow(Named(new QLabel(u"Code "_s), "Label4"), edtBuyerClusterId_);
    fields->addRow(Named(new QLabel(u"Mot de passe"_s), "Label5"), edtPassword_);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnChangeSettings_);
    buttons->addStretch();
    buttons->addWidget(cmdStart_);
    buttons->addWidget(cmdStop_);

    auto* centred = new QHBoxLayout;
    centred->addStretch();
    centred->addLayout(fields);
    centred->addStretch();

    auto* page = Named(new QWidget, "pgOverview");
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addLayout(centred);
    layout->addSpacing(8);
    layout->addWidget(prgWaitTime_);
    layout->addStretch();
    layout->addLayout(buttons);
    ntbSetup_->addWidget(page);
}

// The button id is the stored LANGUAGE value, starting at 1. The column is the zero-based
// translation column, always one less in the calls below.
QRadioButton* TfrmStartup::AddLanguage(const char* name, int language, int column)
{
    auto* button = Named(new QRadioButton, name);
    languages_->addButton(button, language);
    connect(button, &QRadioButton::clicked, this,
            [this, column] { translation_->SetActiveLanguage(column); });
    return button;
}

void TfrmStartup::BuildSettingsPage()
{
    // The radio button's id is the LANGUAGE value; clicking one shows the form in its column.
    languages_ = new QButtonGroup(this);
    auto* languageGroup = Named(new QGroupBox(u"Langue"_s), "GroupBox2");
    auto* languageLayout = new QHBoxLayout(languageGroup);
    // For example, rbEnglish has id 2 and column 1, matching the Language - 1 that ShowOverview
    // passes to the translation.
    languageLayout->addWidget(AddLanguage("rbFrench", 1, 0));
    languageLayout->addWidget(AddLanguage("rbEnglish", 2, 1));
    languageLayout->addWidget(AddLanguage("rbGerman", 3, 2));
    languageLayout->addWidget(AddLanguage("rbSpanish", 4, 3));
    // The group is never shown, but ChangeSettings still checks its buttons, so Save writes the
    // stored language back unchanged.
    languageGroup->hide();

    edtclusterid_ = Named(new QLineEdit, "edtclusterid");
    MakeCodeEdit(*edtclusterid_);
    edtclusterid_->setFixedWidth(200);
    auto* lblclusterid = Named(new QLabel(u"Id résaux"_s), "lblclusterid");
    auto* general = Named(new QWidget, "tabAlgemeen");
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(languageGroup);
    auto* cluster = new QFormLayout;
    cluster->addRow(lblclusterid, edtclusterid_);
    generalLayout->addLayout(cluster);
    generalLayout->addStretch();

    chUseDialup_ = Named(new QCheckBox(u"Use Dialup Connection"_s), "chUseDialup");
    cbDialUpConnections_ = Named(new QComboBox, "cbDialUpConnections");
    cbDialUpConnections_->setMinimumWidth(260);
    cbLan_ = Named(new QCheckBox(u"Connect through the LAN"_s), "cbLan");
    connect(chUseDialup_, &QCheckBox::clicked, cbDialUpConnections_, &QComboBox::setEnabled);
    // ListDialUp blocks this signal while it refills the list, then reports the entry itself, so a
    // refill is reported once.
    connect(cbDialUpConnections_, &QComboBox::currentIndexChanged, this, [this] {
        if (OnDialUpEntryChosen)
            OnDialUpEntryChosen(cbDialUpConnections_->currentText());
    });
    auto* connection = Named(new QWidget, "TabSheet1");
    auto* connectionLayout = new QVBoxLayout(connection);
    connectionLayout->addWidget(chUseDialup_);
    auto* entry = new QHBoxLayout;
    entry->addSpacing(20);
    entry->addWidget(cbDialUpConnections_);
    entry->addStretch();
    connectionLayout->addLayout(entry);
    connectionLayout->addSpacing(8);
    connectionLayout->addWidget(cbLan_);
    connectionLayout->addStretch();

    pgSettings_ = Named(new QTabWidget, "pgSettings");
    pgSettings_->addTab(general, u"General"_s);
    pgSettings_->addTab(connection, u"Connection"_s);

    cmdBewaar_ = Named(new QPushButton(u"Sauvegarder"_s), "cmdBewaar");
    cmdCancel_ = Named(new QPushButton(u"Annuler"_s), "cmdCancel");
    connect(cmdBewaar_, &QPushButton::clicked, this, &TfrmStartup::Save);
    connect(cmdCancel_, &QPushButton::clicked, this, &TfrmStartup::CancelSettings);

    auto* page = Named(new QWidget, "pgConfiguration");
    auto* layout = new QVBoxLayout(page);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdBewaar_);
    buttons->addWidget(cmdCancel_);
    layout->addWidget(pgSettings_, 1);
    layout->addLayout(buttons);
    ntbSetup_->addWidget(page);
}

// Every showing reloads the overview from the settings, so each log-in starts on page 0 with the
// stored values.
void TfrmStartup::showEvent(QShowEvent* event)
{
    ShowOverview();
    QDialog::showEvent(event);
}

// The entry list is rebuilt each time the dialog becomes the active window, not only on the first
// show.
bool TfrmStartup::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        ListDialUp();
    return QDialog::event(event);
}

// Escape with a modifier, and every other key, falls through to the normal QDialog handling.
void TfrmStartup::keyPressEvent(QKeyEvent* event)
{
    // Escape presses the cancel button of the page on show.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        (ntbSetup_->currentIndex() == kOverviewPage ? cmdStop_ : cmdCancel_)->click();
        // Returning here keeps QDialog from rejecting at once. On the overview page, a running
        // count-down is only stopped by the button.
        return;
    }
    QDialog::keyPressEvent(event);
}

// For example, a file version of "1.2.3" shows as "V1.2.3".
void TfrmStartup::ShowVersion()
{
    pnlVersie_->setText(u"V"_s + fileVersion_);
}

void TfrmStartup::ShowOverview()
{
    // Language is stored from 1 and translation columns count from 0, so Language 2 selects column
    // 1.
    translation_->SetActiveLanguage(settings_.Language - 1);
    setWindowTitle(translation_->Lookup(u"@msgSettings"_s));
    ShowVersion();

    edtBuyerClusterId_->setText(settings_.BuyerNetworkid);
    ntbSetup_->setCurrentIndex(kOverviewPage);

    const bool autoLogin = settings_.AutoLogin;
    // The bar counts ticks. For example, with 15 steps of 100 ms, Connect is pressed after 1.5 s.
    prgWaitTime_->setRange(0, settings_.AutoConnectSteps);
    prgWaitTime_->setValue(0);
    prgWaitTime_->setVisible(autoLogin);
    btnChangeSettings_->setEnabled(!autoLogin);
    // Stopping in the manual case also ends a count-down left over from an earlier showing.
    if (autoLogin)
        tmrWait_->Start(WaitStep);
    else
        tmrWait_->Stop();

    // Auto-login uses the stored password, read-only. A manual log-in clears the field so the
    // password is typed each time.
    edtPassword_->setReadOnly(autoLogin);
    if (autoLogin) {
        edtPassword_->setText(settings_.LoginPassword);
        cmdStart_->setFocus();
    } else {
        edtPassword_->clear();
        edtPassword_->setFocus();
    }
}

void TfrmStartup::ListDialUp()
{
    // The flag is stored as text; trimmed().toInt() gives 0 for anything that is not a number,
    // which leaves dial-up off.
    chUseDialup_->setChecked(settings_.UseDialupConnection.trimmed().toInt() != 0);
    cbDialUpConnections_->setEnabled(chUseDialup_->isChecked());
    // The blocker holds until the end of the method, covering clear, addItems and setCurrentIndex.
    const QSignalBlocker quiet(cbDialUpConnections_);
    cbDialUpConnections_->clear();
    const std::optional<QStringList> entries =
        ListDialUpEntries ? ListDialUpEntries() : std::nullopt;
    if (entries)
        cbDialUpConnections_->addItems(*entries);
    else
        settings_.UseModemEntry = u"0"_s;
    // An index beyond the list leaves no entry chosen, and the reported text is then empty.
    cbDialUpConnections_->setCurrentIndex(settings_.UseModemEntry.trimmed().toInt());
    if (OnDialUpEntryChosen)
        OnDialUpEntryChosen(cbDialUpConnections_->currentText());
}

void TfrmStartup::CountDown()
{
    // QProgressBar ignores a value outside its range. That is why the test is >=: with a range of
    // 0 to 0, the first tick already connects.
    prgWaitTime_->setValue(prgWaitTime_->value() + 1);
    if (prgWaitTime_->value() >= prgWaitTime_->maximum()) {
        tmrWait_->Stop();
        cmdStart_->click();
    }
}

void TfrmStartup::Connect()
{
    // Stopping first keeps a pending tick from pressing Connect a second time.
    tmrWait_->Stop();
    // Auto-login works once: after this, every later showing asks for the password.
    settings_.AutoLogin = false;
    settings_.LoginBuyerId = settings_.BuyerNetworkid;
    settings_.LoginPassword = edtPassword_->text();
    // accept() emits finished before OnConnect runs, so the answer passed to
    // TLoginForms::AskForLogin is already called with true at that point.
    accept();
    if (OnConnect)
        OnConnect();
}

// During a count-down this only returns to manual entry and leaves the dialog open. Otherwise it
// rejects the dialog. AutoLogin stays set, so the next showing counts down again.
void TfrmStartup::StopOrCancel()
{
    if (!tmrWait_->IsActive()) {
        reject();
        return;
    }
    tmrWait_->Stop();
    prgWaitTime_->hide();
    btnChangeSettings_->setEnabled(true);
    edtPassword_->clear();
    edtPassword_->setReadOnly(false);
    edtPassword_->setFocus();
}

void TfrmStartup::ChangeSettings()
{
    // Ignored when the settings page is already showing.
    if (ntbSetup_->currentIndex() != kOverviewPage)
        return;
    // A LANGUAGE that no button stands for leaves them all unchecked, so saving keeps it.
    languages_->setExclusive(false);
    for (QAbstractButton* button : languages_->buttons())
        button->setChecked(languages_->id(button) == settings_.Language);
    languages_->setExclusive(true);
    edtclusterid_->setText(settings_.BuyerNetworkid);
    cbLan_->setChecked(settings_.LanBuyer);
    ShowVersion();
    ntbSetup_->setCurrentIndex(kSettingsPage);
}

void TfrmStartup::Save()
{
    settings_.LanBuyer = cbLan_->isChecked();
    // checkedId() is -1 when no button is checked, and the stored language is then kept.
    if (const int language = languages_->checkedId(); language > 0)
        settings_.Language = language;
    settings_.BuyerNetworkid = edtclusterid_->text();
    settings_.UseDialupConnection = chUseDialup_->isChecked() ? u"1"_s : u"0"_s;
    // An empty list has index -1, which is stored as "-1". ListDialUp later turns that back into
    // no entry chosen.
    settings_.UseModemEntry = QString::number(cbDialUpConnections_->currentIndex());
    // The page switches back first, so the error prompt after a failed store appears over the
    // overview. The new values stay in the settings object either way.
    ntbSetup_->setCurrentIndex(kOverviewPage);
    try {
        settings_.Save();
    } catch (const support::ERegistryError& error) {
        prompter_.Error(QString::fromUtf8(error.what()));
    }
    ShowOverview();
}

// Drops the edits on the settings page; ChangeSettings reloads them from the settings the next
// time it is opened.
void TfrmStartup::CancelSettings()
{
    ShowOverview();
}

// dialUp is captured by reference, so it must outlive the returned function. A non-zero result
// from ListEntries counts as failure; otherwise the function returns the Entries member.
std::function<std::optional<QStringList>()> DialUpEntries(support::TDialUp& dialUp)
{
    return [&dialUp]() -> std::optional<QStringList> {
        if (dialUp.ListEntries() != 0)
            return std::nullopt;
        return dialUp.Entries;
    };
}

} // namespace farbidder::app
