/*
 * Keeps the state of one process-wide card reader: whether it is open and what the last card
 * carried. A read on request and the polling watch both end in store, which replaces the last card
 * as a whole, and lastCard hands out copies. The mutex guards both values and is not held while
 * the caller's callback runs.
 */
#include "IcReader.h"

#include "quorl/rig/Trace.h"

#include <QString>

#include <utility>

namespace quorl::jxr {

namespace {

int eventOf(const rig::RigIcCard &card, int *sub)
{
    *sub = card.cpu && card.cpu->contactless ? 1 : 0;
    // The CPU part wins: a card with both parts is reported as a CPU card, though store keeps its
    // social data too.
    if (card.cpu)
        return JXR_EVENT_CPU_CARD;
    return card.social ? JXR_EVENT_SOCIAL_CARD : JXR_EVENT_OTHER_CARD;
}

std::optional<QByteArray> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QByteArray>(text.toUtf8());
}

}  // namespace

IcReader &IcReader::instance()
{
    static IcReader *reader = new IcReader;  // its thread may run until exit
    return *reader;
}

void IcReader::open()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
}

bool IcReader::isOpen() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

bool IcReader::close()
{
    // This comes before the lock because the watch thread takes the same mutex in store, and
    // before m_last is cleared so that the watch cannot fill it again.
    stopWatch();
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_last = {};
    return std::exchange(m_open, false);
}

bool IcReader::startWatch(JxrReaderEventCallback callback, void *user)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open || m_watch.running())
        return false;
    m_watch.start([this, callback, user](const rig::Worker::Token &token) { watch(token, callback, user); });
    return true;
}

bool IcReader::stopWatch()
{
    return m_watch.stop();
}

int IcReader::readNow()
{
    if (!isOpen())
        return -1;
    const auto rig = rig::currentRig();
    // Without a card on the reader, the data of the previous one stays available.
    if (!rig->icCard)
        return 0;
    store(*rig->icCard);
    return 1;
}

CardData IcReader::lastCard() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_last;
}

void IcReader::watch(const rig::Worker::Token &token, JxrReaderEventCallback callback, void *user)
{
    // Starts empty, so a card already on the reader is reported in the first pass. Lifting it
    // makes this empty again, and the same card laid down once more is reported again if a pass
    // saw the gap.
    QByteArray seen;
    do {
        const auto rig = rig::currentRig();
        const QByteArray identity = rig->icCard ? rig->icCard->identity : QByteArray();
        if (identity != seen) {
            seen = identity;
            if (rig->icCard) {
                // Stored first, so the callback can already fetch this card's values.
                store(*rig->icCard);
                int sub = 0;
                const int type = eventOf(*rig->icCard, &sub);
                rig::trace::write("callback reader(" + std::to_string(type) + ", " + std::to_string(sub) + ", "
                                  + rig::trace::pointer(user) + ")");
                callback(type, sub, user);
            }
        }
    } while (token.sleepFor(std::chrono::milliseconds(50)));
}

void IcReader::store(const rig::RigIcCard &card)
{
    CardData data;
    // "1234 5678" is kept as "12345678"; a number made of blanks alone counts as none.
    if (card.cpu)
        data.cpuNumber = nonEmpty(QString(card.cpu->number).remove(QLatin1Char(' ')));
    if (card.social) {
        data.socialName = nonEmpty(card.social->name);
        data.socialNumber = nonEmpty(card.social->number);
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_last = std::move(data);
}

}  // namespace quorl::jxr
