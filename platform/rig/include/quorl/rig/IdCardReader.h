#pragma once

#include "quorl/rig/Rig.h"
#include "quorl/rig/Worker.h"

#include <mutex>
#include <optional>

// The ID-card reader. The camera library reads ID cards through it and the reader layer drives the
// same device, so both stand-ins share this one object (the reader layer stops its discern).
namespace quorl::rig {

class IdCardReader
{
public:
    // (event, user): event 1, a card was read and its fields and images can be fetched.
    using Callback = void (*)(int event, void *user);
    static constexpr int kEventCardRead = 1;

    static IdCardReader &instance();

    void open();
    // Stops a running discern and forgets the last card; false when the reader was not open.
    bool close();
    // Reports each card laid on the reader once, from the reader's own thread. false when the
    // reader is not open or a discern runs already.
    bool startDiscern(Callback callback, void *user);
    // false when no discern ran. No callback follows its return.
    bool stopDiscern();
    // Reads the card lying on the reader now; false when the reader is closed or has no card.
    bool readNow();
    // The card read last (by readNow or the discern), while the reader is open.
    std::optional<RigIdCard> lastCard() const;

private:
    void discern(const Worker::Token &token, Callback callback, void *user);
    void store(const RigIdCard &card);

    mutable std::mutex m_mutex;
    bool m_open = false;
    std::optional<RigIdCard> m_last;
    Worker m_discern;
};

}  // namespace quorl::rig
