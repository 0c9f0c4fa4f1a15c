/*
 * Polls the rig on a worker thread and passes a scripted liveness result to the callback when its
 * identity differs from the last one reported. The last identity is local to the thread's run, so
 * a new start reports the same entry again. The callback is called without a null check, and it
 * and its user pointer must stay valid while the worker runs.
 */
#include "Liveness.h"

#include "quorl/rig/Rig.h"
#include "quorl/rig/Trace.h"

namespace quorl::dll {

namespace {

void report(const rig::Worker::Token &token, QuorlEventCallback callback, void *user)
{
    QByteArray reported;
    while (!token.stopping()) {
        const auto rig = rig::currentRig();
        if (!rig->liveness || rig->liveness->identity == reported) {
            if (!token.sleepFor(std::chrono::milliseconds(50)))
                return;
            continue;
        }
        // Result and delay are taken before the wait. An entry that changes during the delay is
        // still reported as it was, and the next round picks up the new one.
        const rig::RigLiveness scripted = *rig->liveness;
        if (!token.sleepFor(std::chrono::milliseconds(scripted.delayMs)))
            return;
        reported = scripted.identity;
        rig::trace::write("callback liveness(" + std::to_string(scripted.result) + ", " + rig::trace::pointer(user)
                          + ")");
        callback(scripted.result, user);
    }
}

}  // namespace

Liveness &Liveness::instance()
{
    static Liveness *liveness = new Liveness;  // its thread may run until exit
    return *liveness;
}

void Liveness::start(QuorlEventCallback callback, void *user)
{
    m_worker.start([callback, user](const rig::Worker::Token &token) { report(token, callback, user); });
}

bool Liveness::stop()
{
    return m_worker.stop();
}

}  // namespace quorl::dll
