// The simulated reader behind the SSSE32 entry points: the test's script,
// the open handles, and the record of every call.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "live_handles.h"

namespace ssse32 {

using Bytes = std::vector<unsigned char>;

struct SztRecord {
  int amount = 0;
  Bytes terminal;
  Bytes date;
};

// Scripted values, read by the entry points under the state's lock.
class Script {
 public:
  void clear() { m_values.clear(); }
  bool set(const std::string& key, const std::string& value);

  bool flag(const std::string& key) const;
  std::string text(const std::string& key) const;
  Bytes bytes(const std::string& key) const;
  int number(const std::string& key, int fallback = 0) const;
  std::vector<SztRecord> sztRecords() const;
  // Blue, green, red triples of the photo pattern.
  std::vector<Bytes> photoPattern() const;

 private:
  std::map<std::string, std::string> m_values;
};

struct State {
  std::mutex mutex;
  Script script;
  quorl::standin::LiveHandles handles{"ssse32Reader"};
  std::map<std::string, int> delaysMs;  // by entry point
  std::vector<std::string> log;
  std::map<std::string, int> counts;
  int total = 0;
  int closedHandleCalls = 0;
  int concurrentCalls = 0;
};

State& state();

// One entry-point call: logs it, counts overlaps with other calls, checks
// the handle and applies the rig's forced result or a delay. Lives for the
// whole call.
class Call {
 public:
  Call(const char* name, std::optional<int> handle, const std::string& arguments);
  ~Call();
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  // Whether the entry point goes on; otherwise it returns result().
  bool proceed() const { return m_proceed; }
  int result() const { return m_result; }

 private:
  bool m_proceed = true;
  int m_result = -1;
};

}  // namespace ssse32
