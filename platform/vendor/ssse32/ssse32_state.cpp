#include "ssse32_state.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>

#include "quorl/rig/FailureResult.h"
#include "standin_trace.h"

namespace ssse32 {
namespace {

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
const std::map<std::string, std::string> kDefaults = {
    {"reader.present", "1"},   {"contact.answer", "3B8F8001"},       {"contact.cpuId", "0012AB34CD"},
    {"typeA.uid", "A1B2C3D4"}, {"typeA.answer", "3B8C8001"},         {"typeA.cpuId", "0056EF78"},
    {"m1.uid", "11223344"},    {"id.photo", "246,246,246;120,80,60"}};

std::optional<Bytes> parseHex(const std::string& text) {
  Bytes out;
  std::string digits;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c)))
      digits += c;
  if (digits.size() % 2 != 0)
    return std::nullopt;
  for (size_t i = 0; i < digits.size(); i += 2) {
    char* end = nullptr;
    const std::string pair = digits.substr(i, 2);
    const long value = std::strtol(pair.c_str(), &end, 16);
    if (*end != '\0')
      return std::nullopt;
    out.push_back(static_cast<unsigned char>(value));
  }
  return out;
}

std::optional<int> parseInt(const std::string& text) {
  if (text.empty())
    return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  return *end == '\0' ? std::optional<int>(static_cast<int>(value)) : std::nullopt;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);)
    parts.push_back(part);
  return parts;
}

std::optional<std::vector<SztRecord>> parseRecords(const std::string& text) {
  std::vector<SztRecord> records;
  for (const std::string& entry : split(text, ';')) {
    const auto fields = split(entry, ',');
    if (fields.size() != 3)
      return std::nullopt;
    const auto amount = parseInt(fields[0]);
    const auto terminal = parseHex(fields[1]);
    const auto date = parseHex(fields[2]);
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
      bgr[2 - i] = static_cast<unsigned char>(*value);
    }
    pattern.push_back(bgr);
  }
  return pattern;
}

long threadId() { return static_cast<long>(::syscall(SYS_gettid)); }

}  // namespace

bool Script::set(const std::string& key, const std::string& value) {
  bool valid = kTextKeys.count(key) > 0;
  if (kHexKeys.count(key))
    valid = parseHex(value).has_value();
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
  if (auto it = m_values.find(key); it != m_values.end())
    return it->second;
  auto fallback = kDefaults.find(key);
  return fallback == kDefaults.end() ? std::string() : fallback->second;
}

bool Script::flag(const std::string& key) const { return number(key) != 0; }

Bytes Script::bytes(const std::string& key) const { return parseHex(text(key)).value_or(Bytes()); }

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
  const bool overlapping = g_inside.fetch_add(1) > 0;
  int delayMs = 0;
  {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (overlapping)
      ++s.concurrentCalls;
    const std::string line = std::string(name) + "(" + arguments + ")@" + std::to_string(threadId());
    s.log.push_back(line);
    ++s.counts[name];
    ++s.total;
    quorl::standin::traceCall("%s(%s)", name, arguments.c_str());
    if (handle && !s.handles.isLive(*handle, name)) {
      ++s.closedHandleCalls;
      m_proceed = false;
      m_result = -1;
      return;
    }
    if (const auto forced = quorl::rig::failureResult(name, -1)) {
      m_proceed = false;
      m_result = *forced;
    }
    const auto delay = s.delaysMs.find(name);
    delayMs = delay == s.delaysMs.end() ? 0 : delay->second;
  }
  if (delayMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
}

Call::~Call() { g_inside.fetch_sub(1); }

}  // namespace ssse32
