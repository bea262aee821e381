/*
 * Reads the client's run-time switches from the argument list into the settings and describes them
 * for the help text. ApplyCommandLine overwrites Slave and AutoLogin on every call, and
 * ApplicationTitle reads the Slave it leaves behind.
 */
#include "client/commandline.h"

#include "support/clientsettings.h"

namespace farbidder::app {

using namespace Qt::StringLiterals;

void ApplyCommandLine(const QStringList& arguments, support::TRegInst& settings)
{
    // Cleared first, so a slave setting from anywhere else never survives a run without the word
    // SLAVE.
    settings.Slave = false;
    for (const QString& argument : arguments) {
        // The whole argument is upper-cased, value included: password=abc stores ABC.
        const QString upper = argument.toUpper();
        const qsizetype equals = upper.indexOf(u'=');
        if (equals < 0) {
            if (upper == u"SLAVE"_s)
                settings.Slave = true;
            continue;
        }
        // Splits at the first '=' only, so astaip=a=b gives key ASTAIP and value A=B, and
        // clusterid= stores an empty id.
        const QString key = upper.first(equals);
        const QString value = upper.sliced(equals + 1);
        if (key == u"CLUSTERID"_s)
            settings.BuyerNetworkid = value;
        else if (key == u"AUCTIONCODE"_s)
            settings.AuctionCode = value;
        else if (key == u"PASSWORD"_s)
            settings.LoginPassword = value;
        else if (key == u"ASTAIP"_s)
            settings.AstaIp = value;
    }
    // A slave logs in by itself; any other run has AutoLogin cleared.
    settings.AutoLogin = settings.Slave;
}

support::TProgramHelp ClientHelp()
{
    return {
        u"The off-site buyer's client of the fish auction clock: log in, follow one of the hall's "
        u"two clocks and buy with the space bar. Arguments count in any case (SLAVE, slave)."_s,
        {{u"slave"_s, u"slave"_s,
          u"Run as the hall's slave clock: log in by itself, follow the hall's clock and repeat "
          u"it to the hall's displays."_s},
         {u"clusterid="_s, u"clusterid=ID"_s, u"The buyer's network id for this run."_s},
         {u"auctioncode="_s, u"auctioncode=CODE"_s,
          u"The auction code: ZQ is the hall's clock 1, DI its clock 2; a slave of any other "
          u"code repeats clock 1."_s},
         {u"password="_s, u"password=PASSWORD"_s, u"The log-in password."_s},
         {u"astaip="_s, u"astaip=ADDRESS"_s, u"The data server's address (slave)."_s},
         {u"qmxlog"_s, u"qmxlog"_s, u"Write the diagnostic log."_s},
         {u"raw"_s, u"raw"_s, u"Write the clock engine's log of every frame."_s}},
        {QCommandLineOption(u"practice"_s, u"Practise on a hall of its own, logged in as the "
                                           u"practice buyer DEMO; the stored settings stay "
                                           u"untouched."_s)},
    };
}

QString ApplicationTitle(const support::TRegInst& settings)
{
    return settings.Slave ? u"CADRAN ESCLAVE"_s : u"FARBIDDER"_s;
}

} // namespace farbidder::app
