#include "quorl/rig/IdCardReader.h"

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
    const std::lock_guard<std::mutex> lock(m_mutex);
    const bool wasOpen = m_open;
    m_open = false;
    m_discerning = false;
    return wasOpen;
}

bool IdCardReader::startDiscern()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open || m_discerning)
        return false;
    m_discerning = true;
    return true;
}

bool IdCardReader::stopDiscern()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const bool wasDiscerning = m_discerning;
    m_discerning = false;
    return wasDiscerning;
}

}  // namespace quorl::rig
