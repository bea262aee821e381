// A stand-in for a starting copy of the program, for the single-instance tests: it claims the
// lock named on its command line as the program does. A copy that gets it prints "locked" and
// holds it until its standard input closes (or, with --spawn, starts a long-lived program and
// ends at once); a copy that does not prints what the buyer would be told and exits with 3.
#include "app/instancelock.h"
#include "app/prompter.h"
#include "app/startupchecks.h"

#include <QProcess>
#include <cstdio>
#include <iostream>
#include <string>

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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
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
    for (std::string line; std::getline(std::cin, line);) {
    }
    return 0;
}
