// File calls beside the memory blocks: deleting a file for the page.
#include "ImageCodec.h"
#include "quorlDll.h"

#include "quorl/rig/Rig.h"
#include "quorl/rig/Trace.h"

#include <QFile>
#include <QFileInfo>

using namespace quorl;
using rig::trace::Call;

QUORL_API int QUORL_CALL QuorlGlobal_DelFile(const char16_t *path)
{
    Call call("QuorlGlobal_DelFile", {rig::trace::quoted(path)});
    const QString local = dll::localPath(path);
    if (local.isEmpty() || !QFileInfo(local).isFile() || rig::currentRig()->fails(call.function()))
        return call.answer(0);
    return call.answer(QFile::remove(local) ? 1 : 0);
}
