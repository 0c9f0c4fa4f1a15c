/*
 * Logs a page's notices, each on entry and again with ":done", and changes no engine state.
 */
#include "enginelog.h"
#include "logsafety.h"
#include "quorl_socket.h"

void quorl_socket::htmlLoaded(QString mode)
{
    ENGINE_LOG << logSafeText(mode);
    ENGINE_LOG << logSafeText(mode) + QStringLiteral(":done");
}

void quorl_socket::changeStatus(QString status)
{
    ENGINE_LOG << logSafeText(status);
    ENGINE_LOG << logSafeText(status) + QStringLiteral(":done");
}
