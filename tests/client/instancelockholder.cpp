// A stand-in for a starting copy of the program, for the single-instance tests: it claims the
// lock named on its command line as the program does. A copy that gets it prints "locked" and
// holds it until its standard input closes (or, with --spawn, starts a long-lived program and
// ends at once); a copy that does not prints what the buyer would be told and exits with 3.
// With --hostile UID it plays another local user (nobody) who tries to keep user UID out: it
// takes every name it can for that lock, prints "squatting" and holds them until its input
// closes.
#include "client/instancelock.h"
#include "client/prompter.h"
#include "client/startupchecks.h"

#include <QFile>
#include <QProcess>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <iostream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class ConsolePrompter final : public farbidder::app::IPrompter {
public:
    void Warning(const QString& text) override { Print("warning", text); }
    void Information(const QString& text) override { Print("information", text); }
    void Error(const QString& text) override { Print("error", text); }
    bool AskYesNo(const QString& text) override
    {
        Print("question", text);
        return false;
    }

private:
    static void Print(const char* kind, const QString& text)
    {
        std::cout << kind << ": " << text.toStdString() << std::endl;
    }
};

void WaitForEndOfInput()
{
    for (std::string line; std::getline(std::cin, line);) {
    }
}

// An abstract socket name has no owner: whoever binds it first holds it, whatever user he is.
int BindAbstract(const std::string& name)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address),
           static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size()));
    return fd;
}

int Hostile(const char* lockName, const char* victimUid)
{
    constexpr uid_t nobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
        return 5;
    BindAbstract(std::string("farbidder/") + lockName + '/' + victimUid);
    farbidder::app::TSingleInstanceLock own(QString::fromLocal8Bit(lockName));
    own.Acquire();
    std::cout << "squatting" << std::endl;
    WaitForEndOfInput();
    QFile::remove(own.Path());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    if (argc > 3 && std::string(argv[2]) == "--hostile")
        return Hostile(argv[1], argv[3]);
    farbidder::app::TSingleInstanceLock lock(QString::fromLocal8Bit(argv[1]));
    ConsolePrompter prompter;
    if (!farbidder::app::ClaimSingleInstance(lock, prompter))
        return 3;
    std::cout << "locked" << std::endl;
    if (argc > 2 && std::string(argv[2]) == "--spawn") {
        qint64 child = 0;
        if (!QProcess::startDetached(QStringLiteral("sleep"), {QStringLiteral("60")}, {}, &child))
            return 4;
        std::cout << child << std::endl;
        return 0;
    }
    WaitForEndOfInput();
    return 0;
}
