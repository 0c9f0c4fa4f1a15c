#pragma once

#include "jxr.h"

#include "quorl/rig/Rig.h"
#include "quorl/rig/Worker.h"

#include <QByteArray>

#include <mutex>
#include <optional>

namespace quorl::jxr {

// What the last card read carried, as UTF-8.
struct CardData
{
    std::optional<QByteArray> cpuNumber;  // blanks removed
    std::optional<QByteArray> socialName;
    std::optional<QByteArray> socialNumber;
};

// The IC reader on the rig: open or closed, read on request, or watched by its own thread, which
// reports each card laid on it once.
class IcReader
{
public:
    static IcReader &instance();

    void open();
    bool isOpen() const;
    // Stops the watch and forgets the last card; false when it was not open.
    bool close();
    // false when closed or watching already.
    bool startWatch(JxrReaderEventCallback callback, void *user);
    // false when no watch ran. No callback follows.
    bool stopWatch();
    // 1 a card was read, 0 none lies on the reader, -1 the reader is closed.
    int readNow();
    CardData lastCard() const;

private:
    void watch(const rig::Worker::Token &token, JxrReaderEventCallback callback, void *user);
    void store(const rig::RigIcCard &card);

    mutable std::mutex m_mutex;
    bool m_open = false;
    CardData m_last;
    rig::Worker m_watch;
};

}  // namespace quorl::jxr
