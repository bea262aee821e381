// A stand-in for the list pages' program, for the tests of how the client runs it: every line it
// reads goes to the file named by LIST_STANDIN_FILE as "<pid> <line>", and "<pid> end" when its
// input ends. With LIST_STANDIN_IDLE set it reports itself idle after every line, as the real
// program does when the buyer closes each page at once.
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

void Note(const std::string& text)
{
    QFile file(QString::fromLocal8Bit(std::getenv("LIST_STANDIN_FILE")));
    if (file.open(QIODevice::Append))
        file.write(QByteArray::number(getpid()) + ' ' + QByteArray::fromStdString(text) + '\n');
}

} // namespace

int main()
{
    if (!std::getenv("LIST_STANDIN_FILE"))
        return 2;
    const bool idle = std::getenv("LIST_STANDIN_IDLE") != nullptr;
    int read = 0;
    for (std::string line; std::getline(std::cin, line);) {
        Note(line);
        if (idle) {
            std::printf("idle %d\n", ++read);
            std::fflush(stdout);
        }
    }
    Note("end");
    return 0;
}
