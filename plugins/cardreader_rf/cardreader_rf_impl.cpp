/*
 * Watches the reader for four kinds of card on one worker thread and keeps the latest id of each
 * as hex text. Init must succeed before Start, because the polls call through the pointers and the
 * handle it sets up. A poll that finds a card passes its id to report(), which raises an event
 * only if the text differs from the stored one; a poll that finds none has forget() clear it. The
 * getters read the same strings from the host's side, so m_lock guards them and m_cpuKind.
 */
#include "cardreader_rf_impl.h"

#include "hex_text.h"
#include "plugin_log.h"
#include "text_getter.h"

#include <chrono>

using namespace quorl::plugin;

namespace {

constexpr char kInit[] = "JXRreaderImpl::Init";
// This reader reports every event with sub 0, contact and contactless CPU cards alike.
constexpr int kSub = 0;
constexpr auto kPollInterval = std::chrono::milliseconds(300);
constexpr size_t kAnswerSize = 256;
constexpr size_t kM1IdSize = 8;
constexpr size_t kM1IdBytes = 4;
constexpr int kMemoryReadSize = 128;
// The id is bytes 21 to 26 of the memory read; offset plus length (27) must stay within
// kMemoryReadSize.
constexpr size_t kMemoryIdOffset = 21;
constexpr size_t kMemoryIdBytes = 6;

// Two upper-case hex digits per byte, separated by single blanks.
std::string idText(const unsigned char* bytes, size_t count) {
  std::string text = hexText(bytes, count, " ");
  // hexText also puts a blank after the last byte, so 0A 1B arrives as "0A 1B " and loses its end
  // here. With no bytes the text is empty, and pop_back on an empty string is undefined.
  if (!text.empty())
    text.pop_back();
  return text;
}

}  // namespace

int JXRreaderImpl::Init() {
  if (!m_library.load()) {
    logMethod(kLogLoadFailure, kInit, "load library " + m_library.fileName() + " failed\r\n");
    return kFail;
  }
  if (!bindEntryPoints()) {
    logMethod(kLogLoadFailure, kInit, m_library.fileName() + " lacks " + m_library.missing().front() + "\r\n");
    m_library.unload();
    return kFail;
  }
  // The result says whether the reader opened; the handle may hold anything after a failure.
  if (m_sdk.RF668_OpenRU(&m_reader) != 0) {
    m_reader = -1;
    m_library.unload();
    return kFail;
  }
  logMethod(kLogInfo, kInit, "Init reader Success\r\n");
  return kOk;
}

bool JXRreaderImpl::bindEntryPoints() {
  QUORL_BIND(m_library, m_sdk, RF668_OpenRU);
  QUORL_BIND(m_library, m_sdk, RF668_CloseRU);
  QUORL_BIND(m_library, m_sdk, RF668_S50DetectCard);
  QUORL_BIND(m_library, m_sdk, RF668_S50GetCardID);
  QUORL_BIND(m_library, m_sdk, RF668_S50Halt);
  QUORL_BIND(m_library, m_sdk, RF668_Sle4428Reset);
  QUORL_BIND(m_library, m_sdk, RF668_Sle4428Read);
  QUORL_BIND(m_library, m_sdk, RF668_TypeA_Activate);
  QUORL_BIND(m_library, m_sdk, RF668_TypeA_Halt);
  QUORL_BIND(m_library, m_sdk, RF668_CpuCardColdReset);
  QUORL_BIND(m_library, m_sdk, RF668_CpuCardPowerOff);
  // This check must stay ahead of the two optional lookups below; after them, a library lacking
  // RF668_Reset would be refused.
  if (!m_library.allBound())
    return false;
  // Never called: a library without them serves all the same.
  QUORL_BIND(m_library, m_sdk, RF668_Reset);
  QUORL_BIND(m_library, m_sdk, RF668_TypeA_ReadATR);
  return true;
}

int JXRreaderImpl::Deinit() {
  // The worker goes first, since its polls and its final halt calls still use the handle and the
  // library's code.
  m_worker.stop();
  m_sdk.RF668_CloseRU(&m_reader);
  m_library.unload();
  return kOk;
}

int JXRreaderImpl::Start(ReaderEventCallback callback, void* user) {
  return m_worker.start(callback, user, [this] { ThreadFunc(); }) ? kOk : kFail;
}

int JXRreaderImpl::Stop() {
  // The thread has ended before m_lock is taken, so no poll can store an id after the clearing.
  // Holding the lock while stopping could deadlock with a poll that waits for it.
  if (!m_worker.stop())
    return kFail;
  std::lock_guard<std::mutex> lock(m_lock);
  // A contact card stays powered between polls, so its id is kept.
  m_m1Id.clear();
  m_memoryId.clear();
  m_contactlessCpuId.clear();
  m_cpuKind = kNoCpu;
  return kOk;
}

void JXRreaderImpl::ThreadFunc() {
  while (!m_worker.stopRequested()) {
    // With both kinds of CPU card present, the contactless poll sets m_cpuKind last, so GetCpuId
    // gives the contactless id once the pass is over.
    pollContactCpu();
    pollContactlessCpu();
    pollM1();
    pollMemory();
    m_worker.sleepFor(kPollInterval);
  }
  m_sdk.RF668_S50Halt(m_reader);
  m_sdk.RF668_TypeA_Halt(m_reader);
  m_sdk.RF668_CpuCardPowerOff(m_reader);
}

// A card that answers a reset with no bytes at all is no card.
void JXRreaderImpl::pollContactCpu() {
  unsigned char protocol = 0;
  unsigned char answer[kAnswerSize] = {};
  unsigned char length = 0;
  // The length is a single byte, at most 255, so it cannot run past the 256-byte answer buffer.
  if (m_sdk.RF668_CpuCardColdReset(m_reader, &protocol, answer, &length) != 0 || length == 0) {
    forget(m_contactCpuId);
    return;
  }
  // The kind is set before report(), so that a callback asking for the CPU id already gets this
  // card's.
  setCpuKind(kContactCpu);
  report(m_contactCpuId, idText(answer, length), "CPU", kEventCpuCard);
}

void JXRreaderImpl::pollContactlessCpu() {
  unsigned char answer[kAnswerSize] = {};
  int length = 0;
  if (m_sdk.RF668_TypeA_Activate(m_reader, answer, &length) != 0 || length <= 0) {
    forget(m_contactlessCpuId);
    return;
  }
  setCpuKind(kContactlessCpu);
  // Here the length is an int and is cut to the buffer: 300 would give 256 bytes. Negative values
  // have been turned away above, before the cast could make them huge.
  report(m_contactlessCpuId, idText(answer, std::min(static_cast<size_t>(length), kAnswerSize)), "CPU", kEventCpuCard);
}

// A card whose id cannot be read is no card, not a card with a zero id.
void JXRreaderImpl::pollM1() {
  unsigned char id[kM1IdSize] = {};
  if (m_sdk.RF668_S50DetectCard(m_reader) != 0 || m_sdk.RF668_S50GetCardID(m_reader, id) != 0) {
    forget(m_m1Id);
    return;
  }
  report(m_m1Id, idText(id, kM1IdBytes), "S50", kEventM1Card);
}

void JXRreaderImpl::pollMemory() {
  if (m_sdk.RF668_Sle4428Reset(m_reader) != 0) {
    forget(m_memoryId);
    return;
  }
  unsigned char memory[kMemoryReadSize] = {};
  // A failed read after a good reset keeps the stored id, so the same card is not announced again
  // when a later read succeeds.
  if (m_sdk.RF668_Sle4428Read(m_reader, 0, kMemoryReadSize, memory) != 0)
    return;
  report(m_memoryId, idText(memory + kMemoryIdOffset, kMemoryIdBytes), "MEMORY", kEventMemoryCard);
}

// Card ids identify a person's card: the log shows only their last characters.
void JXRreaderImpl::report(std::string& stored, const std::string& id, const char* logTag, int event) {
  {
    // The lock ends with this block, before the callback runs. m_lock is not recursive, so a
    // callback that calls a getter would otherwise deadlock.
    std::lock_guard<std::mutex> lock(m_lock);
    if (stored == id)
      return;
    stored = id;
  }
  jxWriteInfo(kLogInfo, "%s:%s", logTag, maskNumber(id).c_str());
  m_worker.fire(event, kSub);
}

void JXRreaderImpl::forget(std::string& stored) {
  std::lock_guard<std::mutex> lock(m_lock);
  stored.clear();
}

void JXRreaderImpl::setCpuKind(CpuKind kind) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_cpuKind = kind;
}

int JXRreaderImpl::GetCpuId(char* buffer) {
  std::lock_guard<std::mutex> lock(m_lock);
  // forget() leaves m_cpuKind alone, so the kind may name a card that has gone; the empty id then
  // gives kFail.
  const std::string* id = m_cpuKind == kContactlessCpu ? &m_contactlessCpuId
                          : m_cpuKind == kContactCpu   ? &m_contactCpuId
                                                       : nullptr;
  return id && !id->empty() ? copyText(*id, buffer) : kFail;
}

int JXRreaderImpl::GetM1Id(char* buffer) {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_m1Id.empty() ? kFail : copyText(m_m1Id, buffer);
}

int JXRreaderImpl::GetMemoryId(char* buffer) {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_memoryId.empty() ? kFail : copyText(m_memoryId, buffer);
}
