// Hands numbered lines to the log handler, then ends the way its first argument says:
// "return" from main, "exit" through exit(), or "fatal" through a fatal message.
//
//     log_exit_program return|exit|fatal COUNT      (writes into ./log)
#include "loghandler.h"

#include <QtGlobal>

#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    qInstallMessageHandler(logMessageHandler);
    const int count = std::atoi(argv[2]);
    for (int line = 0; line < count; ++line)
        qDebug("queued line %d", line);
    if (std::strcmp(argv[1], "fatal") == 0)
        qFatal("the last words of the process");
    if (std::strcmp(argv[1], "exit") == 0)
        std::exit(0);
    return 0;
}
