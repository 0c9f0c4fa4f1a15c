/*
 * Plays a signature pad from the strokes held in the rig's state, handing them out one packet per
 * poll. The exported functions trace their calls and pass opening, closing and polling to a single
 * Pad, whose mutex guards the open flag, the packet queue and the identity of the strokes already
 * taken. Each poll first looks for strokes with a new identity, queues them, and then delivers
 * from the front. Packets flow only between openDevice and closeDevice, while getDeviceInfo reads
 * the rig directly and needs no open pad.
 */
#include "PEN_PAD.h"

#include "quorl/rig/Rig.h"
#include "quorl/rig/Trace.h"

#include <deque>
#include <mutex>
#include <string>

namespace {

namespace rig = quorl::rig;
namespace trace = quorl::rig::trace;

// The pad between openDevice and closeDevice. Strokes the rig held when the pad opened are
// history: only strokes written after that are delivered, so a pad opened again does not
// replay old taps.
class Pad
{
public:
    static Pad &instance()
    {
        static Pad pad;
        return pad;
    }

    ~Pad()
    {
        if (m_open)
            trace::error("alive at shutdown", "pen pad still open");
    }

    int open()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const std::shared_ptr<const rig::RigState> state = rig::currentRig();
        m_open = true;
        // The strokes present now count as seen. Without a pad this is empty, so strokes on a pad
        // added to the rig later are delivered. Opening an open pad succeeds too and drops the
        // packets still waiting.
        m_strokesSeen = state->penPad ? state->penPad->identity : QByteArray();
        m_pending.clear();
        return 0;
    }

    int close()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open) {
            trace::error("double release", "closeDevice pen pad");
            return -1;
        }
        m_open = false;
        m_pending.clear();
        return 0;
    }

    bool nextPacket(rig::RigPenPacket *packet)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open) {
            trace::error("use after release", "getPackets pen pad not open");
            return false;
        }
        // Runs with m_mutex held and does not lock it itself, since the mutex is not recursive.
        takeNewStrokes();
        if (m_pending.empty())
            return false;
        *packet = m_pending.front();
        m_pending.pop_front();
        return true;
    }

private:
    // Each stroke ends with the pen lifted at its last point.
    void takeNewStrokes()
    {
        const std::shared_ptr<const rig::RigState> state = rig::currentRig();
        if (!state->penPad || state->penPad->identity == m_strokesSeen)
            return;  // a pad taken off the rig delivers nothing new
        // A new identity replaces the queue: packets of the earlier strokes that were not fetched
        // yet are dropped, and all strokes of the new state are queued.
        m_strokesSeen = state->penPad->identity;
        m_pending.clear();
        for (const QVector<rig::RigPenPacket> &stroke : state->penPad->strokes) {
            for (const rig::RigPenPacket &point : stroke)
                m_pending.push_back(point);
            // Pressure 0 at the last point marks the lift, so strokes of 3 and 2 points give 4 + 3
            // = 7 packets. An empty stroke has no last point and adds nothing.
            if (!stroke.isEmpty())
                m_pending.push_back(rig::RigPenPacket{stroke.last().x, stroke.last().y, 0});
        }
    }

    std::mutex m_mutex;
    bool m_open = false;
    QByteArray m_strokesSeen;
    std::deque<rig::RigPenPacket> m_pending;
};

std::string range(const int *values)
{
    return " [" + trace::number(values[0]) + ", " + trace::number(values[1]) + "]";
}

}  // namespace

extern "C" int getDeviceInfo(int kind, int *values)
{
    trace::Call call("getDeviceInfo", {trace::number(kind), trace::pointer(values)});
    const std::shared_ptr<const rig::RigState> state = rig::currentRig();
    if (!values || !state->penPad)
        return call.answer(-1);
    // Refers into `state`, which keeps the rig's data alive until the function returns. For kinds
    // other than the two ranges it is bound to the Y range but not read.
    const std::optional<rig::RigPenRange> &known =
        kind == PEN_PAD_INFO_X_RANGE ? state->penPad->xRange : state->penPad->yRange;
    switch (kind) {
    case PEN_PAD_INFO_DEVICE:
        values[0] = 1;
        return call.answer(0);
    case PEN_PAD_INFO_X_RANGE:
    case PEN_PAD_INFO_Y_RANGE:
        if (!known)
            return call.answer(-1);
        // `values` needs room for two ints here, but only for one with PEN_PAD_INFO_DEVICE. On
        // every -1 it is left unwritten.
        values[0] = known->min;
        values[1] = known->max;
        call.result("0" + range(values));
        return 0;
    default:
        return call.answer(-1);
    }
}

extern "C" int openDevice()
{
    trace::Call call("openDevice", {});
    return call.answer(Pad::instance().open());
}

extern "C" int closeDevice()
{
    trace::Call call("closeDevice", {});
    return call.answer(Pad::instance().close());
}

// Polled in a loop: only calls that deliver a packet are traced, and never where the pen was.
extern "C" int getPackets(int *packet)
{
    rig::RigPenPacket next;
    // The null check comes first, so a call without a buffer does not use up a packet. When 0 is
    // returned, the caller's buffer is unchanged.
    if (!packet || !Pad::instance().nextPacket(&next))
        return 0;
    packet[0] = 0;
    packet[1] = next.x;
    packet[2] = next.y;
    packet[3] = next.pressure;
    trace::write("getPackets(ptr) = 1 pressure " + trace::number(next.pressure));
    return 1;
}
