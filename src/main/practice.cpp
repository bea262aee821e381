/*
 * Sets up a practice run. It finds the --practice flag, starts a local hall on the first free
 * loopback block with one buyer, and keeps the client's settings in a temporary folder. The flag
 * is removed from the arguments passed on, and the hall's addresses are printed. Attach hooks the
 * startup form so the automatic log-in is set again just before each showing.
 */
#include "main/practice.h"

#include "qtui/loginform.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLocale>
#include <functional>

namespace farbidder::app {

using namespace Qt::StringLiterals;

namespace {

const QString kPracticeFlag = u"--practice"_s;

// The block is the third part of the address and the host the fourth: block 5, host 1 gives
// 127.0.5.1.
QString BlockAddress(int block, int host)
{
    return u"127.0.%1.%2"_s.arg(block).arg(host);
}

// The desktop's language where the program has it: French, else English.
int DesktopLanguage()
{
    // 1 for French, 2 for English, as Title reads it.
    return QLocale::system().language() == QLocale::French ? 1 : 2;
}

// Runs a function when the watched widget is about to be shown, before its own show event.
class TBeforeShow final : public QObject {
public:
    TBeforeShow(std::function<void()> showing, QObject* parent)
        : QObject(parent), showing_(std::move(showing))
    {
    }

protected:
    // Returns false so the show event still reaches the widget; it runs on every Show, not only
    // the first.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            showing_();
        return false;
    }

private:
    std::function<void()> showing_;
};

} // namespace

bool IsPracticeRun(const QStringList& arguments)
{
    // Only the exact argument counts.
    return arguments.contains(kPracticeFlag);
}

hall::THallConfig PracticeHallConfig(int block)
{
    hall::THallConfig config = hall::DefaultHallConfig();
    config.Central.Address = BlockAddress(block, 1);
    config.Central.MulticastGroup.clear();
    for (hall::TGatewayConfig& gateway : config.Gateways)
        gateway.Address = BlockAddress(block, 1 + gateway.Clock.Clock);
    config.DataServer.Address = BlockAddress(block, 1);
    config.Lists.Address = BlockAddress(block, 1);
    config.Admin.Address = BlockAddress(block, 1);
    config.Admin.Port = 8529;
    // Enough bidding that a lot is not always his for the asking, little enough that he buys.
    config.Floor.Count = 3;
    config.Floor.Eagerness = 0.25;
    hall::THallBuyer buyer;
    buyer.NetworkId = kPracticeBuyer.toByteArray();
    buyer.Password = kPracticeBuyer.toByteArray();
    buyer.BuyCode = kPracticeBuyer.toByteArray();
    buyer.NameShort = kPracticeBuyer.toByteArray();
    // The practice buyer is the only buyer, with the same text as id, password, buy code and short
    // name.
    config.Buyers = {buyer};
    return config;
}

std::unique_ptr<TPractice> TPractice::Start(const QStringList& arguments, QString& error,
                                            std::span<const int> blocks,
                                            const hall::THallEnvironment& environment)
{
    // Rejected before any folder or hall is made; the match ignores case.
    for (const QString& argument : arguments) {
        if (argument.compare(u"slave"_s, Qt::CaseInsensitive) == 0) {
            error = u"a practice run cannot be a slave clock"_s;
            return nullptr;
        }
    }
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid()) {
        error = u"no folder for the practice run: %1"_s.arg(folder->errorString());
        return nullptr;
    }
    // Preset for an empty block list; each failed Start overwrites it, so when all fail it holds
    // the last block's reason.
    error = u"no loopback block to practise on"_s;
    for (const int block : blocks) {
        hall::THallConfig config = PracticeHallConfig(block);
        // Each block gets a new hall; a hall that fails to start is freed at the end of its
        // iteration.
        auto hall = std::make_unique<hall::THall>(std::move(config), environment);
        if (hall->Start(error))
            return std::unique_ptr<TPractice>(
                new TPractice(std::move(folder), std::move(hall), arguments));
    }
    // The temporary folder is removed as its QTemporaryDir is destroyed.
    return nullptr;
}

TPractice::TPractice(std::unique_ptr<QTemporaryDir> folder, std::unique_ptr<hall::THall> hall,
                     QStringList arguments)
    : folder_(std::move(folder)), hall_(std::move(hall)), arguments_(std::move(arguments)),
      settings_(folder_->filePath(u"registry"_s))
{
    // The client itself never sees the flag.
    arguments_.removeAll(kPracticeFlag);
    const hall::THallConfig& config = hall_->Config();
    settings_.Language = DesktopLanguage();
    settings_.LanBuyer = false;
    settings_.ZephNetworkId = QString::fromLatin1(config.Central.NetworkId);
    settings_.ZephPublicAdres = config.Central.Address;
    // Both addresses point at the practice central system.
    settings_.ZephPrivateAdres = config.Central.Address;
    settings_.UseDialupConnection = u"0"_s;
    settings_.BuyerNetworkid = QString::fromLatin1(kPracticeBuyer);
    settings_.LoginPassword = QString::fromLatin1(kPracticeBuyer);
}

TPractice::~TPractice() = default;

TProgramEnvironment TPractice::Environment() const
{
    TProgramEnvironment environment;
    environment.Arguments = arguments_;
    // The engine's logs go into the temporary folder, so they leave with the practice run.
    environment.Klok.Engine.LogDirectory = folder_->path();
    return environment;
}

void TPractice::Attach(TProgram& program)
{
    QGuiApplication::setApplicationDisplayName(Title(settings_.Language));
    // The log-in clears the automatic log-in once the form has connected; the form reads it when
    // it is shown, so it is set again just before.
    TfrmStartup& form = program.StartupForm();
    // The filter is parented to the form, so it is deleted with it.
    form.installEventFilter(new TBeforeShow([this] { ArmAutoLogin(); }, &form));
}

void TPractice::ArmAutoLogin()
{
    // Another buyer or a password typed wrong would be tried over and over: then the buyer
    // connects himself.
    const QString buyer = QString::fromLatin1(kPracticeBuyer);
    // Set again only while the stored id and password still match the practice buyer, ignoring
    // case.
    settings_.AutoLogin = settings_.BuyerNetworkid.compare(buyer, Qt::CaseInsensitive) == 0 &&
                          settings_.LoginPassword.compare(buyer, Qt::CaseInsensitive) == 0;
}

QString TPractice::Describe() const
{
    const hall::THallConfig& config = hall_->Config();
    const auto place = [](const QString& address, int port) {
        return u"%1:%2"_s.arg(address).arg(port);
    };
    QStringList clocks;
    for (const hall::TGatewayConfig& gateway : config.Gateways)
        clocks << place(gateway.Address, gateway.Port);
    const QString buyer = QString::fromLatin1(kPracticeBuyer);
    // One line per service, ending with a newline so main's output ends its line.
    return QStringList{
               u"practice hall: central system "_s +
                   place(config.Central.Address, config.Central.Port),
               u"practice hall: clock gateways "_s + clocks.join(u' '),
               u"practice hall: data server "_s +
                   place(config.DataServer.Address, config.DataServer.Port),
               u"practice hall: list pages "_s + config.ListBaseUrl(),
               u"practice hall: admin commands on "_s +
                   place(config.Admin.Address, config.Admin.Port),
               u"practice buyer: "_s + buyer + u", password "_s + buyer,
           }
               .join(u'\n') +
           u'\n';
}

QString TPractice::Title(int language)
{
    // 1 is French; any other language gets the English title.
    return language == 1 ? u"ENTRAINEMENT"_s : u"PRACTICE"_s;
}

} // namespace farbidder::app
