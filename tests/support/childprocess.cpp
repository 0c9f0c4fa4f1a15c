/*
 * Runs between fork and exec; the kernel keeps this setting across exec.
 */
#include "childprocess.h"

#include <csignal>
#include <sys/prctl.h>

void ChildProcess::setupChildProcess()
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}
