#pragma once

#include <mutex>

// The ID-card reader. The camera library reads ID cards through it and the reader layer drives the
// same device, so both stand-ins share this one object (the reader layer stops its discern).
namespace quorl::rig {

class IdCardReader {
public:
    static IdCardReader &instance();

    void open();
    // Stops a running discern; false when the reader was not open.
    bool close();
    // false when the reader is not open or a discern runs already.
    bool startDiscern();
    // false when no discern ran.
    bool stopDiscern();

private:
    std::mutex m_mutex;
    bool m_open = false;
    bool m_discerning = false;
};

}  // namespace quorl::rig
