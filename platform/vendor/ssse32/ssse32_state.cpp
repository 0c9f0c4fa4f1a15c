/*
 * Keeps the simulated reader's scripted content and open handles in a single State and runs the
 * common start of an entry-point call. Building a Call counts it as inside, then, under the
 * state's mutex, reloads the Script if the rig version has changed, checks the handle and looks up
 * a forced result or a delay. Script validates settings while loading, parses them again when read
 * and falls back to built-in defaults. A Call must stay alive until its entry point returns,
 * because its destructor ends the overlap count.
 */
#include "ssse32_state.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>

#include "hex_text.h"
#include "quorl/rig/FailureResult.h"
#include "standin_trace.h"

namespace ssse32 {
namespace {

// Call objects alive now; atomic because it is raised before the state's mutex is taken and
// lowered without it.
std::atomic<int> g_inside{0};

const std::set<std::string> kTextKeys = {"contact.bankNumber",
                                         "contact.track",
                                         "typeA.bankNumber",
                                         "typeA.track",
                                         "typeA.txDetail",
                                         "social.name",
                                         "social.sex",
                                         "mag.number",
                                         "mag.track1",
                                         "mag.track2",
                                         "mag.track3",
                                         "id.name",
                                         "id.sex",
                                         "id.nation",
                                         "id.birth",
                                         "id.address",
                                         "id.number",
                                         "id.office",
                                         "id.validFrom",
                                         "id.validTo",
                                         "id.spare"};
const std::set<std::string> kHexKeys = {"contact.answer", "contact.cpuId",   "typeA.uid",
                                        "typeA.answer",   "typeA.cpuId",     "m1.uid",
                                        "social.number",  "social.idNumber", "social.birth"};
const std::set<std::string> kNumberKeys = {"reader.present", "contact.present", "typeA.present", "m1.present",
                                           "social.present", "mag.present",     "szt.present",   "szt.number",
                                           "szt.balance",    "id.present",      "id.result"};
// Used by text() for keys the rig leaves out. Card flags such as "contact.present" have no entry,
// so they read as empty text and flag() gives false.
const std::map<std::string, std::string> kDefaults = {
    {"reader.present", "1"},   {"contact.answer", "3B8F8001"},       {"contact.cpuId", "0012AB34CD"},
    {"typeA.uid", "A1B2C3D4"}, {"typeA.answer", "3B8C8001"},         {"typeA.cpuId", "0056EF78"},
    {"m1.uid", "11223344"},    {"id.photo", "246,246,246;120,80,60"}};

// The whole text must be a decimal number: "12" gives 12, while "12x" leaves end on the 'x' and
// gives nothing.
std::optional<int> parseInt(const std::string& text) {
  if (text.empty())
    return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  return *end == '\0' ? std::optional<int>(static_cast<int>(value)) : std::nullopt;
}

// A trailing separator adds no empty part, so "a;b;" gives two parts, but "a,,b" keeps its empty
// middle one.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);)
    parts.push_back(part);
  return parts;
}

// One malformed entry rejects the whole text, so set() cannot store a partly usable list.
std::optional<std::vector<SztRecord>> parseRecords(const std::string& text) {
  std::vector<SztRecord> records;
  for (const std::string& entry : split(text, ';')) {
    const auto fields = split(entry, ',');
    if (fields.size() != 3)
      return std::nullopt;
    const auto amount = parseInt(fields[0]);
    const auto terminal = quorl::standin::parseHex(fields[1]);
    const auto date = quorl::standin::parseHex(fields[2]);
    if (!amount || !terminal || !date)
      return std::nullopt;
    records.push_back({*amount, *terminal, *date});
  }
  return records;
}

std::optional<std::vector<Bytes>> parsePattern(const std::string& text) {
  std::vector<Bytes> pattern;
  for (const std::string& entry : split(text, ';')) {
    const auto fields = split(entry, ',');
    if (fields.size() != 3)
      return std::nullopt;
    Bytes bgr(3);
    for (int i = 0; i < 3; ++i) {
      const auto value = parseInt(fields[i]);
      if (!value || *value < 0 || *value > 255)
        return std::nullopt;
      // Reverses the text's red, green, blue order: "120,80,60" becomes the bytes 60, 80, 120.
      bgr[2 - i] = static_cast<unsigned char>(*value);
    }
    pattern.push_back(bgr);
  }
  return pattern;
}

}  // namespace

void Script::load(const quorl::standin::ReaderContent& reader) {
  static const std::string kDelayPrefix = "delay.";
  // Old settings go first, so a key the new rig no longer holds returns to its default.
  m_values.clear();
  m_delaysMs.clear();
  for (const std::string& key : reader.keys()) {
    bool valid = false;
    // True only for a key that starts with the prefix. The rest is the name delayMs() looks up:
    // "delay.MagCardAllData" is filed as "MagCardAllData".
    if (key.rfind(kDelayPrefix, 0) == 0) {
      const auto delay = reader.number(key);
      valid = delay.has_value();
      if (valid)
        m_delaysMs[key.substr(kDelayPrefix.size())] = *delay;
    } else if (const auto value = reader.text(key)) {
      valid = set(key, *value);
    }
    if (!valid)
      quorl::standin::traceError("reader setting ignored", "ssse32 \"%s\"", key.c_str());
  }
}

int Script::delayMs(const std::string& entryPoint) const {
  const auto it = m_delaysMs.find(entryPoint);
  return it == m_delaysMs.end() ? 0 : it->second;
}

// Stores a value only if its key is known and it parses. Text keys take any value; a key that
// matches no set or branch stays invalid.
bool Script::set(const std::string& key, const std::string& value) {
  bool valid = kTextKeys.count(key) > 0;
  if (kHexKeys.count(key))
    valid = quorl::standin::parseHex(value).has_value();
  else if (kNumberKeys.count(key))
    valid = parseInt(value).has_value();
  else if (key == "szt.records")
    valid = value.empty() || parseRecords(value).has_value();
  else if (key == "id.photo")
    valid = value.empty() || parsePattern(value).has_value();
  if (valid)
    m_values[key] = value;
  return valid;
}

std::string Script::text(const std::string& key) const {
  // A stored empty value still wins over the default: an empty "id.photo" yields no pattern
  // instead of the two default colours.
  if (auto it = m_values.find(key); it != m_values.end())
    return it->second;
  auto fallback = kDefaults.find(key);
  return fallback == kDefaults.end() ? std::string() : fallback->second;
}

bool Script::flag(const std::string& key) const { return number(key) != 0; }

Bytes Script::bytes(const std::string& key) const { return quorl::standin::parseHex(text(key)).value_or(Bytes()); }

int Script::number(const std::string& key, int fallback) const { return parseInt(text(key)).value_or(fallback); }

std::vector<SztRecord> Script::sztRecords() const {
  const std::string records = text("szt.records");
  return records.empty() ? std::vector<SztRecord>() : parseRecords(records).value_or(std::vector<SztRecord>());
}

std::vector<Bytes> Script::photoPattern() const {
  const std::string pattern = text("id.photo");
  return pattern.empty() ? std::vector<Bytes>() : parsePattern(pattern).value_or(std::vector<Bytes>());
}

State& state() {
  static State instance;
  return instance;
}

namespace {

// Built when the library loads, as a vendor library's globals are: the state
// then outlasts a plug-in's exit handler, which is registered after the load.
[[maybe_unused]] const bool kStateBuiltAtLoad = [] {
  state();
  return true;
}();

}  // namespace

Call::Call(const char* name, std::optional<int> handle, const std::string& arguments) {
  // fetch_add returns the count before this call, so anything above 0 means another Call is still
  // alive, even one asleep in its delay.
  const bool overlapping = g_inside.fetch_add(1) > 0;
  int delayMs = 0;
  {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    quorl::standin::traceCall("%s(%s)", name, arguments.c_str());
    // The library is not thread-safe: its callers must take turns.
    if (overlapping)
      quorl::standin::traceError("concurrent call", "%s while another call is inside", name);
    quorl::standin::ReaderContent reader("ssse32");
    // Settings are parsed once per rig version, so a bad one is not traced again on every call.
    if (!s.loaded || s.loaded->rigVersion() != reader.rigVersion()) {
      s.script.load(reader);
      s.loaded = std::move(reader);
    }
    // A dead handle ends the call with -1 ahead of any forced result or delay. The constructor
    // still completes, so the destructor runs and the count stays balanced.
    if (handle && !s.handles.isLive(*handle, name)) {
      m_proceed = false;
      m_result = -1;
      return;
    }
    // No return here: a forced result still picks up its delay, so a call can be both slow and
    // failing.
    if (const auto forced = quorl::rig::failureResult(name, -1)) {
      m_proceed = false;
      m_result = *forced;
    }
    delayMs = s.script.delayMs(name);
  }
  // Sleeps after the lock is released, so an overlapping call is traced at once instead of waiting
  // out this delay.
  if (delayMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
}

Call::~Call() { g_inside.fetch_sub(1); }

}  // namespace ssse32
