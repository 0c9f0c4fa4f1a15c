/*
 * Simulates a card reader on top of the rig, where a card is present when the rig holds one.
 * readNow fetches it on demand, while startDiscern polls for it on a worker thread; both pass it
 * through store, and lastCard returns it. open must come first.
 */
#include "quorl/rig/IdCardReader.h"

#include "quorl/rig/Trace.h"

#include <string>
#include <utility>

namespace quorl::rig {

IdCardReader &IdCardReader::instance()
{
    static IdCardReader *reader = new IdCardReader;  // shared by the stand-ins until exit
    return *reader;
}

void IdCardReader::open()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
}

bool IdCardReader::close()
{
    stopDiscern();
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_last.reset();
    return std::exchange(m_open, false);
}

bool IdCardReader::startDiscern(Callback callback, void *user)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Check and start share one lock, so two callers cannot both find the reader idle.
    if (!m_open || m_discern.running())
        return false;
    m_discern.start([this, callback, user](const Worker::Token &token) { discern(token, callback, user); });
    return true;
}

bool IdCardReader::stopDiscern()
{
    // Not under m_mutex: the discern thread may be storing a card.
    return m_discern.stop();
}

bool IdCardReader::readNow()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open)
            return false;
    }
    const auto rig = currentRig();
    if (!rig->idCard)
        return false;
    store(*rig->idCard);
    return true;
}

std::optional<RigIdCard> IdCardReader::lastCard() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_last;
}

void IdCardReader::discern(const Worker::Token &token, Callback callback, void *user)
{
    QByteArray seen;
    do {
        const auto rig = currentRig();
        const QByteArray identity = rig->idCard ? rig->idCard->identity : QByteArray();
        // No card means an empty identity, so a card present at the start is reported at once, and
        // the sequence A, A, none, A gives two reports because lifting the card resets seen.
        if (identity != seen) {
            seen = identity;
            if (rig->idCard) {
                // Stored before the callback, which can then fetch it through lastCard; m_mutex is
                // free again by that time.
                store(*rig->idCard);
                trace::write("callback idCard(" + std::to_string(kEventCardRead) + ", " + trace::pointer(user) + ")");
                callback(kEventCardRead, user);
            }
        }
    } while (token.sleepFor(std::chrono::milliseconds(50)));
}

void IdCardReader::store(const RigIdCard &card)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // readNow lets go of the lock before it stores, so a close may come between; the card is then
    // not kept.
    if (m_open)
        m_last = card;
}

}  // namespace quorl::rig
