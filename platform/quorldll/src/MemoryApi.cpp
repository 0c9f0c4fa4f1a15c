// Memory blocks: files read into the library, handed on as base64 or written again.
#include "Handles.h"
#include "ImageCodec.h"
#include "quorlDll.h"

#include "quorl/rig/Rig.h"

#include <QFile>

using namespace quorl;
using namespace quorl::dll;
using rig::trace::Call;

// The whole file is read at once, so later changes on disk do not reach the block. A null path
// becomes an empty one, which cannot be opened and yields a null handle.
QUORL_API QuorlMemory QUORL_CALL QuorlGlobal_CreateMemoryFromFile(const char16_t *path)
{
    Call call("QuorlGlobal_CreateMemoryFromFile", {rig::trace::quoted(path)});
    QFile file(localPath(path));
    if (rig::currentRig()->fails(call.function()) || !file.open(QIODevice::ReadOnly))
        return answerHandle<QuorlMemory>(call, nullptr);
    return answerHandle(call, give(std::make_shared<Memory>(file.readAll()), call.function()));
}

QUORL_API int QUORL_CALL QuorlMemory_Release(QuorlMemory memory)
{
    Call call("QuorlMemory_Release", {nameOf(memory)});
    return call.answer(takeBack<Memory>(memory, call) ? 1 : 0);
}

QUORL_API char16_t *QUORL_CALL QuorlMemory_GetBase64(QuorlMemory handle)
{
    Call call("QuorlMemory_GetBase64", {nameOf(handle)});
    const auto memory = lookup<Memory>(handle, call);
    // An unknown handle gives a null pointer, and the trace result is written by hand here because
    // answerBase64 is not reached.
    if (!memory) {
        call.result("null");
        return nullptr;
    }
    return answerBase64(call, memory->bytes);
}

// The bytes are written back unchanged, whatever the suffix of the path. A null path ends as 0,
// because writeWholeFile refuses an empty one; an empty block is no error and makes an empty file.
QUORL_API int QUORL_CALL QuorlMemory_Save(QuorlMemory handle, const char16_t *path)
{
    Call call("QuorlMemory_Save", {nameOf(handle), rig::trace::quoted(path)});
    const auto memory = lookup<Memory>(handle, call);
    if (!memory || rig::currentRig()->fails(call.function()))
        return call.answer(0);
    return call.answer(writeWholeFile(localPath(path), memory->bytes) ? 1 : 0);
}
