// The simulated reader behind the SSSE32 entry points: what the rig lays on
// it and the open handles.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "live_handles.h"
#include "reader_content.h"

namespace ssse32 {

using Bytes = std::vector<unsigned char>;

struct SztRecord {
  int amount = 0;
  Bytes terminal;
  Bytes date;
};

// What lies on the reader (the rig's "ssse32" object, keys in ssse32.h), read
// by the entry points under the state's lock.
class Script {
 public:
  // Takes the settings of `reader`; an unknown key or a value that does not
  // parse is a trace error and counts as missing.
  void load(const quorl::standin::ReaderContent& reader);

  bool flag(const std::string& key) const;
  std::string text(const std::string& key) const;
  Bytes bytes(const std::string& key) const;
  int number(const std::string& key, int fallback = 0) const;
  std::vector<SztRecord> sztRecords() const;
  // Blue, green, red triples of the photo pattern.
  std::vector<Bytes> photoPattern() const;
  // How long a call of the entry point takes ("delay.<name>"), in ms.
  int delayMs(const std::string& entryPoint) const;

 private:
  bool set(const std::string& key, const std::string& value);

  std::map<std::string, std::string> m_values;
  std::map<std::string, int> m_delaysMs;  // by entry point
};

struct State {
  std::mutex mutex;
  Script script;
  // The content the script was loaded from; a new rig loads it again.
  std::optional<quorl::standin::ReaderContent> loaded;
  quorl::standin::LiveHandles handles{"ssse32Reader"};
};

State& state();

// One entry-point call: traces it (and an overlap with another call as an
// error), takes what the rig lays on the reader, checks the handle and
// applies the rig's forced result or a delay. Lives for the whole call.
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
