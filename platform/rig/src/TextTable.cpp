#include "quorl/rig/TextTable.h"

#include "quorl/rig/Trace.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace quorl::rig {

namespace {

constexpr size_t kQuarantineTexts = 256;
constexpr size_t kQuarantineChars = 16 * 1024 * 1024;

// Hands the whole pages inside a block back to the system; the block stays allocated, its
// address reserved, and reads as zeros.
void releasePages(void *block, size_t bytes)
{
    const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<uintptr_t>(block) + pageSize - 1) & ~(pageSize - 1);
    const auto end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(pageSize - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_DONTNEED);
}

}  // namespace

TextTable &TextTable::instance()
{
    static TextTable *table = new TextTable;  // lives until exit: kept texts stay valid
    return *table;
}

char16_t *TextTable::give(QString text, const char *origin)
{
    // A text shared with the caller is copied here, so the one handed out is the caller's alone.
    char16_t *address = reinterpret_cast<char16_t *>(text.data());
    const auto chars = static_cast<size_t>(text.size());
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_given.emplace(address, Given{m_next++, chars, origin, std::move(text)});
    return address;
}

bool TextTable::destroy(char16_t *text, const char *function)
{
    if (!text)
        return false;
    std::string problem;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_given.find(text);
        if (it != m_given.end()) {
            m_quarantineChars += it->second.chars;
            m_quarantine.emplace_back(it->first, std::move(it->second));
            m_given.erase(it);
            while (m_quarantine.size() > kQuarantineTexts
                   || (m_quarantine.size() > 1 && m_quarantineChars > kQuarantineChars)) {
                m_quarantineChars -= m_quarantine.front().second.chars;
                m_quarantine.pop_front();
            }
            // A text beyond the whole allowance (a large file's base64) keeps its address for the
            // double-release check but gives its memory back, as a real library's release does.
            if (const Given &kept = m_quarantine.back().second; kept.chars > kQuarantineChars)
                releasePages(const_cast<ushort *>(kept.text.utf16()), (kept.chars + 1) * sizeof(char16_t));
            return true;
        }
        const bool givenBack = std::any_of(m_quarantine.begin(), m_quarantine.end(),
                                           [text](const auto &entry) { return entry.first == text; });
        problem = givenBack ? "double release" : m_keptAddresses.count(text) ? "not the caller's text" : "unknown text";
        problem += std::string(": ") + function + ' ' + describeLocked(text);
    }
    trace::write("ERROR " + problem);
    return false;
}

const char16_t *TextTable::keep(const QString &text)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_kept.emplace(reinterpret_cast<const char16_t *>(text.utf16()), text.size()).first;
    m_keptAddresses.insert(it->c_str());
    return it->c_str();
}

std::string TextTable::describe(const char16_t *text) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return describeLocked(text);
}

std::string TextTable::describeLocked(const char16_t *text) const
{
    if (!text)
        return "null";
    if (const auto it = m_given.find(text); it != m_given.end())
        return "text#" + std::to_string(it->second.id);
    for (const auto &[address, given] : m_quarantine) {
        if (address == text)
            return "text#" + std::to_string(given.id);
    }
    if (m_keptAddresses.count(text))
        return "library text";
    char name[40];
    std::snprintf(name, sizeof name, "unknown#%p", static_cast<const void *>(text));
    return name;
}

void TextTable::reportAlive()
{
    std::map<size_t, std::string> alive;  // by id, so the report keeps creation order
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (auto &[address, given] : m_given) {
            if (given.reported)
                continue;
            given.reported = true;
            alive.emplace(given.id, "text#" + std::to_string(given.id) + " from " + given.origin);
        }
    }
    for (const auto &[id, line] : alive)
        trace::error("alive at shutdown", line);
}

}  // namespace quorl::rig
