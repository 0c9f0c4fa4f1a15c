#pragma once

#include "quorlDll.h"

#include "quorl/rig/Worker.h"

#include <QByteArray>
#include <QString>

#include <mutex>

namespace quorl::dll {

// The magnetic stripe reader on the rig: open or closed, and while started its own thread reports
// each new swipe once. A swipe stays known, so it is reported once only, whenever a reader runs.
class MagneticReader
{
public:
    static MagneticReader &instance();

    void open();
    // Stops the reader; false when it was not open.
    bool close();
    // false when closed or started already.
    bool start(QuorlEventCallback callback, void *user);
    // false when it was not started. No callback follows its return.
    bool stop();
    // The number of the last swipe reported.
    QString lastNumber() const;

private:
    void watch(const rig::Worker::Token &token, QuorlEventCallback callback, void *user);

    mutable std::mutex m_mutex;
    bool m_open = false;
    QByteArray m_reported;
    QString m_number;
    rig::Worker m_watch;
};

}  // namespace quorl::dll
