#pragma once

#include <QString>

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

// UTF-16 texts that a stand-in returns: texts handed to the caller until it gives them back,
// and texts the library keeps for the life of the process.
namespace quorl::rig {

class TextTable
{
public:
    static TextTable &instance();

    // The text, the caller's until destroy() (a text shared with another QString is copied
    // first). origin must be a string literal.
    char16_t *give(QString text, const char *origin);
    // Frees a text given by give(); false with an error line for anything else (a text given
    // back twice, a library-owned text, an unknown pointer). A null text is ignored.
    bool destroy(char16_t *text, const char *function);
    // A text the library keeps: equal texts share one copy, valid until exit.
    const char16_t *keep(const QString &text);
    // "text#3", "library text", "null" or "unknown#0x…".
    std::string describe(const char16_t *text) const;
    // "alive at shutdown" lines for given texts not given back and not reported yet.
    void reportAlive();

private:
    struct Given
    {
        size_t id;
        size_t chars;
        const char *origin;
        QString text;
        bool reported = false;
    };

    std::string describeLocked(const char16_t *text) const;

    mutable std::mutex m_mutex;
    size_t m_next = 1;
    std::unordered_map<const char16_t *, Given> m_given;
    // Texts given back lately stay allocated, so a second give-back is recognised and the
    // address is not reused meanwhile.
    std::deque<std::pair<const char16_t *, Given>> m_quarantine;
    size_t m_quarantineChars = 0;
    std::set<std::u16string> m_kept;
    std::unordered_set<const char16_t *> m_keptAddresses;
};

}  // namespace quorl::rig
