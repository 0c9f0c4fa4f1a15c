/*
 * Finds a reader port, reads a card and keeps the decoded result for the getters. Init() searches
 * for a port and leaves it open for the first Read(), which takes it over and closes it; later
 * reads search again. Read() runs either on the caller's thread or in the discern loop, which
 * fires the callback after a good read. The getters share m_results with it under m_lock, so they
 * return the last card stored.
 */
#include "idcard_quorl_impl.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "good_read_sound.h"
#include "jx.h"
#include "plugin_log.h"
#include "sdt_status_log.h"
#include "text_getter.h"

using quorl::plugin::kFail;
using quorl::plugin::kLogDeviceError;
using quorl::plugin::kLogInfo;
using quorl::plugin::kLogLoadFailure;
using quorl::plugin::kOk;
using quorl::plugin::maskNumber;
using quorl::plugin::maskText;

namespace {

constexpr auto kDiscernPause = std::chrono::milliseconds(300);
const char kGetResult[] = "JXRidcardImpl::GetResult";

bool load(quorl::plugin::VendorLibrary& library) {
  const bool loaded = library.load();
  // Logged after load(), because load() is what sets the path.
  jxWriteInfo(kLogInfo, "[%s] %s", "JXRidcardImpl::JXRidcardImpl", library.path().c_str());
  if (!loaded) {
    jxWriteInfo(kLogLoadFailure, "[%s][%s] %s", "JXRidcardImpl::JXRidcardImpl", "LoadLibrary failed",
                library.error().c_str());
  }
  return loaded;
}

bool allBound(const quorl::plugin::VendorLibrary& library) {
  for (const std::string& name : library.missing()) {
    jxWriteInfo(kLogLoadFailure, "[%s][%s] %s", "JXRidcardImpl::JXRidcardImpl", "GetProcAddress failed", name.c_str());
  }
  // An empty missing list is not enough: a library that did not load has nothing listed, yet
  // allBound() is false for it.
  return library.allBound();
}

// Names, numbers and birth dates of the holder reach the log only masked.
void logForeignTexts(const ForeignTexts& t) {
  jxWriteInfo(kLogDeviceError, "(%s) %s,%s", kGetResult, maskText(t[0]).c_str(), maskText(t[1]).c_str());
  jxWriteInfo(kLogDeviceError, "(%s) %s", kGetResult, t[2].c_str());
  jxWriteInfo(kLogDeviceError, "(%s) %s", kGetResult, maskNumber(t[3]).c_str());
  jxWriteInfo(kLogDeviceError, "(%s) %s", kGetResult, t[4].c_str());
  jxWriteInfo(kLogDeviceError, "(%s) %s", kGetResult, maskText(t[5]).c_str());
  jxWriteInfo(kLogDeviceError, "(%s) %s%s%s", kGetResult, t[6].c_str(), t[7].c_str(), t[8].c_str());
  jxWriteInfo(kLogDeviceError, "(%s) %s%s%s", kGetResult, t[9].c_str(), t[10].c_str(), t[11].c_str());
  jxWriteInfo(kLogDeviceError, "(%s) %s%s%s", kGetResult, maskNumber(t[12]).c_str(), maskNumber(t[13]).c_str(),
              maskNumber(t[14]).c_str());
  jxWriteInfo(kLogDeviceError, "(%s) %s", kGetResult, t[15].c_str());
  jxWriteInfo(kLogDeviceError, "(%s) %s", kGetResult, t[16].c_str());
  jxWriteInfo(kLogDeviceError, "(%s) %s", kGetResult, t[17].c_str());
}

}  // namespace

JXRidcardImpl::JXRidcardImpl() {
  if (load(m_sdtLibrary)) {
    QUORL_BIND(m_sdtLibrary, m_sdt, SDT_OpenPort);
    QUORL_BIND(m_sdtLibrary, m_sdt, SDT_ClosePort);
    QUORL_BIND(m_sdtLibrary, m_sdt, SDT_GetSAMStatus);
    QUORL_BIND(m_sdtLibrary, m_sdt, SDT_StartFindIDCard);
    QUORL_BIND(m_sdtLibrary, m_sdt, SDT_SelectIDCard);
    QUORL_BIND(m_sdtLibrary, m_sdt, SDT_ReadBaseFPMsg);
  }
  if (load(m_wltLibrary)) {
    QUORL_BIND(m_wltLibrary, m_wlt, GetBmp);
  }
  // Both libraries are required, as Read() needs the second to decode the photo. When the first
  // one falls short, the second one's missing names are not logged.
  m_bound = allBound(m_sdtLibrary) && allBound(m_wltLibrary);
}

// The worker runs on this object's members, so it is joined before they are destroyed.
JXRidcardImpl::~JXRidcardImpl() { StopDiscern(); }

int JXRidcardImpl::Init() {
  jxWriteInfo(kLogInfo, "[%s]", "JXRidcardImpl::Init");
  if (!m_bound) {
    return kFail;
  }
  const int port = m_portSearch.searchAndOpenPort();
  if (port == -1) {
    jxWriteInfo(kLogDeviceError, "[%s][%s]", "JXRidcardImpl::Init", "Couldn't find device!");
    return kFail;
  }
  // The number is stored before the flag is raised, so whoever takes the flag finds the port to
  // use.
  m_initPort = port;
  m_initPortOpen = true;
  return kOk;
}

int JXRidcardImpl::Deinit() {
  jxWriteInfo(kLogInfo, "[%s]", "JXRidcardImpl::Deinit");
  // The discern thread may be inside a read: it is stopped and joined before any port closes.
  StopDiscern();
  // The exchange hands the port to one taker: if a read has already claimed it, the flag is false
  // here and the port is not closed a second time.
  if (m_initPortOpen.exchange(false)) {
    m_sdt.SDT_ClosePort(m_initPort);
  }
  return kOk;
}

// The returned port belongs to the caller, who closes it on every path; -1 means no reader was
// found.
int JXRidcardImpl::openReadPort() {
  if (m_initPortOpen.exchange(false)) {
    const int status = m_sdt.SDT_GetSAMStatus(m_initPort, 0);
    if (status == sdtapi::kStatusOk) {
      return m_initPort;
    }
    logSdtStatus("JXRidcardImpl::GetPortStatu", m_initPort, status);
    // The failing port is released before the search, which opens a port afresh.
    m_sdt.SDT_ClosePort(m_initPort);
  }
  return m_portSearch.searchAndOpenPort();
}

int JXRidcardImpl::Read() {
  const int port = openReadPort();
  if (port == -1) {
    jxWriteInfo(kLogDeviceError, "[%s][%s]", "JXRidcardImpl::Read", "Couldn't find device!");
    return kFail;
  }
  unsigned char findData[4] = {};
  // No card on the reader is the usual answer while polling, so this path returns without a log
  // line.
  if (m_sdt.SDT_StartFindIDCard(port, findData, 0) != sdtapi::kStatusCardFound) {
    m_sdt.SDT_ClosePort(port);
    return kFail;
  }
  unsigned char selectData[8] = {};
  int status = m_sdt.SDT_SelectIDCard(port, selectData, 0);
  if (status != sdtapi::kStatusOk) {
    logSdtStatus("SDT_SelectIDCard", port, status);
    m_sdt.SDT_ClosePort(port);
    return kFail;
  }
  uint8_t text[kRecordBytes] = {};
  uint8_t photo[sdtapi::kPhotoSize] = {};
  // Filled locally and stored only at the end, so a read that fails leaves the previous card in
  // place and the lock is not held during device calls.
  CardResults results;
  unsigned int textLength = sizeof text;
  unsigned int photoLength = sizeof photo;
  unsigned int fingerprintLength = kFingerprintSize;
  status = m_sdt.SDT_ReadBaseFPMsg(port, text, &textLength, photo, &photoLength, results.fingerprint.data(),
                                   &fingerprintLength, 0);
  if (status != sdtapi::kStatusOk) {
    logSdtStatus("SDT_ReadBaseFPMsg", port, status);
    m_sdt.SDT_ClosePort(port);
    return kFail;
  }
  // The card is read by now: a port that fails to close is logged, not held against the card.
  status = m_sdt.SDT_ClosePort(port);
  if (status != sdtapi::kStatusOk) {
    logSdtStatus("SDT_ClosePort", port, status);
  }

  const CardRecord record = recordFromBytes(text);
  results.foreign = isForeignRecord(record);
  if (results.foreign) {
    const auto foreignTexts = foreignTextsOf(record);
    if (!foreignTexts) {
      jxWriteInfo(kLogDeviceError, "[%s][%s]", kGetResult, "foreign card record cut short");
      return kFail;
    }
    // Foreign texts go to the log but not into the results; getData() answers kFail for such a
    // card, while photo and fingerprints are kept.
    logForeignTexts(*foreignTexts);
  } else {
    results.fields = residentFieldsOf(record);
  }
  results.photo = decodeCardPhoto(m_wlt, photo, sizeof photo);
  // Limited to kFingerprintSize, so a larger count from the reader cannot make
  // getFingerprintData() copy too much.
  results.fingerprintLength = std::min<size_t>(fingerprintLength, kFingerprintSize);
  // The finger code is byte 5 of each template, and the second template starts at kTemplateSize.
  results.fingerHead = results.fingerprint[5];
  results.fingerTail = results.fingerprint[kTemplateSize + 5];
  jxWriteInfo(kLogDeviceError, "[%s] m_pWhichFingerHead =%d", "JXRidcardImpl::Read", results.fingerHead);
  jxWriteInfo(kLogDeviceError, "[%s] m_pWhichFingerTail =%d", "JXRidcardImpl::Read", results.fingerTail);
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_results = std::move(results);
  }
  // Played after the results are stored, so the getters already serve this card when the beep
  // starts.
  playGoodReadSound();
  return kOk;
}

int JXRidcardImpl::Discern(CardEventCallback callback, void* user) {
  // Refused before anything is cleared, so a second call does not disturb the running discern or
  // its results.
  if (m_worker.running()) {
    return kFail;
  }
  {
    // A new discern starts without anything of the previous holder, fingerprints included.
    std::lock_guard<std::mutex> lock(m_lock);
    m_results = CardResults();
  }
  // Tested after the clearing, so a call without a callback fails but still drops the previous
  // holder's data.
  if (!callback) {
    return kFail;
  }
  m_callback.disarm();
  // Armed before the thread starts, because the first card may be read at once.
  m_callback.arm(callback, user);
  if (!m_worker.start([this] { discernLoop(); })) {
    m_callback.disarm();
    return kFail;
  }
  return kOk;
}

void JXRidcardImpl::discernLoop() {
  while (!m_worker.stopRequested()) {
    // The second test drops the event of a card whose read ended after a stop was requested; its
    // results are stored all the same.
    if (Read() == kOk && !m_worker.stopRequested()) {
      m_callback.fire(quorl::plugin::kEventIdCard);
    }
    // A stop cuts this pause short, and the loop condition then ends the thread, so the return
    // value is not needed.
    m_worker.sleepFor(kDiscernPause);
  }
}

int JXRidcardImpl::StopDiscern() {
  if (!m_worker.running()) {
    return kFail;
  }
  // Disarmed before the join, so a read still finishing on the worker finds no armed callback.
  m_callback.disarm();
  return m_worker.stop() ? kOk : kFail;
}

int JXRidcardImpl::getData(int index, char* buffer) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Checked before the index, so a foreign card gives kFail for a bad index too.
  if (m_results.foreign) {
    return kFail;
  }
  if (index < 1 || index > kResidentFieldCount) {
    return 0;
  }
  // Index 1 is fields[0] and 15 is fields[14]. An empty field returns 1, for its terminator.
  return quorl::plugin::copyText(m_results.fields[static_cast<size_t>(index - 1)], buffer);
}

HBITMAP JXRidcardImpl::getPhoto() {
  std::lock_guard<std::mutex> lock(m_lock);
  // A new bitmap is made from the stored photo at each call; without a photo the result is null.
  return m_results.photo ? jxCreateDDB(m_results.photo.get(), 0) : nullptr;
}

int JXRidcardImpl::getFingerprintData(unsigned char* buffer, int* length) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Set before the test, so the caller also gets a length of 0 when there is no fingerprint data.
  if (length) {
    *length = static_cast<int>(m_results.fingerprintLength);
  }
  if (m_results.fingerprintLength == 0) {
    return kFail;
  }
  if (buffer) {
    std::memcpy(buffer, m_results.fingerprint.data(), m_results.fingerprintLength);
  }
  return kOk;
}

int JXRidcardImpl::getFingerprintTemplate(int which, unsigned char* buffer, int* length) {
  // Zeroed first, so each failing return below leaves a length of 0.
  if (length) {
    *length = 0;
  }
  if (which != 1 && which != 2) {
    return kFail;
  }
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_results.fingerprintLength == 0) {
    return kFail;
  }
  if (length) {
    *length = static_cast<int>(kTemplateSize);
  }
  if (buffer) {
    // Template 1 starts at offset 0, template 2 at kTemplateSize. The copy is a full template, so
    // the buffer needs kTemplateSize bytes.
    std::memcpy(buffer, m_results.fingerprint.data() + (which - 1) * kTemplateSize, kTemplateSize);
  }
  return kOk;
}

int JXRidcardImpl::getFinger(int which, int* finger) {
  if (which != 1 && which != 2) {
    return kFail;
  }
  std::lock_guard<std::mutex> lock(m_lock);
  const int code = which == 1 ? m_results.fingerHead : m_results.fingerTail;
  // The code is handed out even when the call then fails, which lets the caller tell 0 from -1.
  if (finger) {
    *finger = code;
  }
  // 0 is no finger; -1 means no card was read since the discern started.
  return code > 0 ? kOk : kFail;
}
