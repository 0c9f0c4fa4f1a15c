/*
 * Simulates an ID card reader whose ports and card come from the rig, while the set of open ports
 * lives here. Each port call locks the mutex, waits in passHold if a test holds its step, works
 * out a status from the port and the rig, and sends it through answer, which may replace it and
 * traces it. A test uses holdStep, waitHeld and releaseStep from another thread to stop a call
 * midway. One condition variable carries the signals in both directions.
 */
#include "simulated_reader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "quorl/rig/FailureResult.h"
#include "reader_content.h"
#include "sdtapi.h"
#include "standin_trace.h"

namespace {

constexpr int kPortFailure = 0x01;
constexpr int kFindFailure = 0x80;
constexpr int kSelectFailure = 0x81;
constexpr int kReadFailure = 0x41;
constexpr int kIdleReaderPort = 1001;

// At least two digits: 1 gives "0x01" and 144 gives "0x90".
std::string hex(int status) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(status));
  return text;
}

using quorl::standin::ReaderContent;

// The SAM status of the reader on `port`; none when no reader sits there.
std::optional<int> samStatusOn(int port) {
  const ReaderContent reader("sdtapi");
  if (!reader.has("ports"))
    return port == kIdleReaderPort ? std::optional<int>(sdtapi::kStatusOk) : std::nullopt;
  return reader.child("ports").number(std::to_string(port));
}

bool cardPresent() { return ReaderContent("sdtapi").has("card"); }

// A missing key or a value that is not hex gives no bytes. The cut to size is what keeps copyOut
// within the caller's buffer.
std::vector<uint8_t> cardBytes(const ReaderContent& card, const char* key, size_t size) {
  std::vector<uint8_t> data = card.bytes(key).value_or(std::vector<uint8_t>());
  if (data.size() > size) {
    data.resize(size);
  }
  return data;
}

// Does not know the buffer's size, so data must already be cut to it. Either pointer may be null,
// and the length is set even without a buffer.
void copyOut(const std::vector<uint8_t>& data, unsigned char* buffer, unsigned int* length) {
  if (buffer) {
    std::copy(data.begin(), data.end(), buffer);
  }
  if (length) {
    *length = static_cast<unsigned int>(data.size());
  }
}

}  // namespace

SimulatedReader& SimulatedReader::instance() {
  static SimulatedReader reader;
  return reader;
}

namespace {

// Built when the library loads, as a vendor library's globals are: the state
// then outlasts a plug-in's exit handler, which is registered after the load.
[[maybe_unused]] const bool kStateBuiltAtLoad = [] {
  SimulatedReader::instance();
  return true;
}();

}  // namespace

SimulatedReader::SimulatedReader() = default;

// A port still in the set was never closed, which is traced as an error for each one.
SimulatedReader::~SimulatedReader() {
  for (int port : m_openPorts) {
    quorl::standin::traceError("alive at shutdown", "port %d still open", port);
  }
}

void SimulatedReader::passHold(const std::string& step, std::unique_lock<std::mutex>& lock) {
  if (m_heldStep != step) {
    return;
  }
  // Set under the lock before the notify, so that waitHeld finds it true when it wakes.
  m_callHeld = true;
  m_holdChanged.notify_all();
  // Waiting gives up the mutex, so other port calls, waitHeld and releaseStep can run meanwhile.
  // The predicate keeps the call here through the notify above and any spurious wake-up.
  m_holdChanged.wait(lock, [this, &step] { return m_heldStep != step; });
  m_callHeld = false;
}

// Traces a misuse when the port is closed, so call it once per step.
bool SimulatedReader::isOpen(const std::string& step, int port) {
  if (m_openPorts.count(port)) {
    return true;
  }
  quorl::standin::traceError("port not open", "%s port %d", step.c_str(), port);
  return false;
}

// A forced status wins over the computed one, so callers must go on with the returned status, not
// the one they passed in.
int SimulatedReader::answer(const std::string& step, const std::string& arguments, int status) {
  if (const auto forced = quorl::rig::failureResult(step.c_str(), kPortFailure)) {
    status = *forced;
  }
  quorl::standin::traceCall("%s(%s) = %s", step.c_str(), arguments.c_str(), hex(status).c_str());
  return status;
}

int SimulatedReader::openPort(int port) {
  std::unique_lock<std::mutex> lock(m_mutex);
  const std::string step = "SDT_OpenPort";
  passHold(step, lock);
  // A port opens once: a second open before the close fails, as on an exclusive device.
  const bool opens = samStatusOn(port) && !m_openPorts.count(port);
  const int status = answer(step, std::to_string(port), opens ? sdtapi::kStatusOk : kPortFailure);
  // A forced failure leaves the port closed, so no close is due for it.
  if (opens && status == sdtapi::kStatusOk) {
    m_openPorts.insert(port);
  }
  return status;
}

int SimulatedReader::closePort(int port) {
  std::unique_lock<std::mutex> lock(m_mutex);
  const std::string step = "SDT_ClosePort";
  passHold(step, lock);
  // Must be asked before the erase, which would make every port look closed.
  const bool open = isOpen(step, port);
  // A scripted failure still releases the port: the device is gone either way.
  m_openPorts.erase(port);
  return answer(step, std::to_string(port), open ? sdtapi::kStatusOk : kPortFailure);
}

int SimulatedReader::samStatus(int port) {
  std::unique_lock<std::mutex> lock(m_mutex);
  const std::string step = "SDT_GetSAMStatus";
  passHold(step, lock);
  // The reader can leave the rig while its port is open; samStatusOn then gives none and the call
  // fails.
  const int status = isOpen(step, port) ? samStatusOn(port).value_or(kPortFailure) : kPortFailure;
  return answer(step, std::to_string(port), status);
}

int SimulatedReader::findCard(int port) {
  std::unique_lock<std::mutex> lock(m_mutex);
  const std::string step = "SDT_StartFindIDCard";
  passHold(step, lock);
  int status = kPortFailure;
  if (isOpen(step, port)) {
    status = cardPresent() ? sdtapi::kStatusCardFound : kFindFailure;
  }
  return answer(step, std::to_string(port), status);
}

// The card is looked for again and no earlier find is required, so a card removed after
// SDT_StartFindIDCard fails here with 0x81.
int SimulatedReader::selectCard(int port) {
  std::unique_lock<std::mutex> lock(m_mutex);
  const std::string step = "SDT_SelectIDCard";
  passHold(step, lock);
  int status = kPortFailure;
  if (isOpen(step, port)) {
    status = cardPresent() ? sdtapi::kStatusOk : kSelectFailure;
  }
  return answer(step, std::to_string(port), status);
}

int SimulatedReader::readCard(int port, unsigned char* text, unsigned int* textLength, unsigned char* photo,
                              unsigned int* photoLength, unsigned char* finger, unsigned int* fingerLength) {
  std::unique_lock<std::mutex> lock(m_mutex);
  const std::string step = "SDT_ReadBaseFPMsg";
  passHold(step, lock);
  // Taken after the hold, so a rig changed meanwhile counts. Presence and bytes come from this one
  // snapshot and cannot mix two cards.
  const ReaderContent reader("sdtapi");
  const ReaderContent card = reader.child("card");
  int status = kPortFailure;
  if (isOpen(step, port)) {
    status = reader.has("card") ? sdtapi::kStatusOk : kReadFailure;
  }
  // The answer comes before the copying, so a forced failure leaves the buffers and lengths
  // untouched.
  status = answer(step, std::to_string(port), status);
  if (status == sdtapi::kStatusOk) {
    copyOut(cardBytes(card, "text", sdtapi::kTextSize), text, textLength);
    copyOut(cardBytes(card, "photo", sdtapi::kPhotoSize), photo, photoLength);
    copyOut(cardBytes(card, "finger", sdtapi::kFingerSize), finger, fingerLength);
  }
  return status;
}

void SimulatedReader::holdStep(const std::string& step) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_heldStep = step;
}

// Returns at once if a call is already waiting; false means the time ran out.
bool SimulatedReader::waitHeld(int timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_holdChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_callHeld; });
}

void SimulatedReader::releaseStep() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // An empty name matches no step, so the waiting call's predicate becomes true once it is
  // notified.
  m_heldStep.clear();
  m_holdChanged.notify_all();
}
