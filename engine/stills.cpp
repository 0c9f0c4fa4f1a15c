/*
 * Logs the clicked name through logSafeText, on entry and with ":done".
 */
#include "enginelog.h"
#include "logsafety.h"
#include "quorl_socket.h"

void quorl_socket::onHtmlPhotoBtnClicked(QString name)
{
    ENGINE_LOG << logSafeText(name);
    ENGINE_LOG << logSafeText(name) + QStringLiteral(":done");
}
