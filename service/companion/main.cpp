// Started detached beside quorl_socket; it waits until it is ended, or until the
// service named by QUORL_SERVICE_PID is gone.
#include "companionservicepid.h"

#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

int main()
{
    const char *servicePid = std::getenv(companionServicePidVariable);
    if (!servicePid) {
        for (;;)
            pause();
    }
    // A pid file descriptor becomes readable when the process ends, and never
    // stands for a later process that reuses the number.
    const long pidFd = syscall(SYS_pidfd_open, std::atoi(servicePid), 0);
    if (pidFd < 0)
        return 0;
    pollfd serviceGone{static_cast<int>(pidFd), POLLIN, 0};
    while (poll(&serviceGone, 1, -1) < 0 && errno == EINTR) { }
    return 0;
}
