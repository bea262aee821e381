/*
 * Copies the program's arguments into the settings. A bare SLAVE word turns on slave mode, and
 * KEY=value pairs set the cluster id, auction code, password or data-server address; unknown keys
 * are ignored. Auto log-in then follows slave mode.
 */
#include "app/commandline.h"

#include "support/reginst.h"

namespace farbidder::app {

using namespace Qt::StringLiterals;

void ApplyCommandLine(const QStringList& arguments, support::TRegInst& settings)
{
    // Cleared first, so slave mode is on only when some argument says SLAVE; a repeated key keeps
    // its last value.
    settings.Slave = false;
    for (const QString& argument : arguments) {
        // The whole argument is upper-cased, so keys match in any case and stored values are
        // upper-case too: "password=abc" stores "ABC".
        const QString upper = argument.toUpper();
        // Splits at the first '=': "AUCTIONCODE=A=B" gives key AUCTIONCODE and value "A=B".
        const qsizetype equals = upper.indexOf(u'=');
        if (equals < 0) {
            if (upper == u"SLAVE"_s)
                settings.Slave = true;
            continue;
        }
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
    settings.AutoLogin = settings.Slave;
}

QString ApplicationTitle(const support::TRegInst& settings)
{
    return settings.Slave ? u"CADRAN ESCLAVE"_s : u"FARBIDDER"_s;
}

} // namespace farbidder::app
