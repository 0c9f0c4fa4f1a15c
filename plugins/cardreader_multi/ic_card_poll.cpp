// ReaderApi of the multi-function reader: one poll looks for a contact CPU
// card, a contactless Type A CPU card, an M1 card (when no Type A CPU card
// answered) and a social-security card, and stores what the getters hand out.
#include "cardreader_multi_impl.h"

#include <algorithm>
#include <optional>

using namespace quorl::plugin;

namespace {

// Polls the reader for chip cards and keeps the results for the host. Each read method gathers raw
// answers into local buffers under the device lock, then stores the converted text under m_lock,
// and an event is fired once both locks are released. The getters take only m_lock and hand out
// the last stored values, so they do not wait for the SDK. Values are masked before they are
// logged, except the power-on answer, which is logged as plain hex.
constexpr const char* kMethod = "JXRreaderImpl::readICCard";
constexpr int kContactSlot = 1;
constexpr int kContact = 0;
constexpr int kContactless = 1;
constexpr unsigned char kTypeA = 0x41;
// Kept in m_cpuKind to tell ReaderGetCpuId which of the two stored ids to hand out. The field
// starts at 255, which matches neither kind.
constexpr int kCpuKindContact = 0;
constexpr int kCpuKindTypeA = 5;

// A negative count would turn into a huge size_t, so it is raised to 0 first.
std::string hexOf(const unsigned char* bytes, int count) { return hexText(bytes, size_t(std::max(count, 0)), " "); }

// Bytes 1 to count - 1 of an id buffer of `size` bytes (byte 0 is a status byte).
std::string idHex(const unsigned char* id, int count, int size) {
  // The count includes the status byte. A count of 5 gives the four bytes id[1] to id[4]; a count
  // of 300 with a size of 256 is cut to 255 bytes, so the read ends at id[255]. A count of 1 or
  // less gives an empty text.
  return count > 1 ? hexOf(id + 1, std::min(count, size) - 1) : std::string();
}

// A length the SDK reported, kept within its buffer.
size_t clampLength(int length, size_t size) { return size_t(std::clamp(length, 0, int(size))); }

// A byte's two hex digits read as a decimal code: 30-39 are the digits, 41-66 the letters A-Z.
std::optional<char> decodeSocialCode(unsigned char byte) {
  // Splits the byte into its two digits: 0x35 gives 35 and so '5', 0x41 gives 41 and so 'A', 0x66
  // gives 66 and so 'Z'. 0x5A is refused because its low half is above 9, and 0x40 because 40 lies
  // between the two ranges.
  const int high = byte >> 4;
  const int low = byte & 0x0F;
  if (high > 9 || low > 9)
    return std::nullopt;
  const int code = high * 10 + low;
  if (code >= 30 && code <= 39)
    return char('0' + code - 30);
  if (code >= 41 && code <= 66)
    return char('A' + code - 41);
  return std::nullopt;
}

// Bytes that decode to nothing are left out without a placeholder, so the text can be shorter than
// count.
std::string decodeSocialCodes(const char* bytes, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i)
    if (auto c = decodeSocialCode(static_cast<unsigned char>(bytes[i])))
      text += *c;
  return text;
}

}  // namespace

void JXRreaderImpl::readICCard() {
  // The contact event is fired before the Type A read, which may overwrite m_cpuKind and the bank
  // values; a host that calls the getters from this callback gets the contact card's data. A stop
  // request suppresses the event but not the stored values.
  if (readContactCpuCard() && !m_worker.stopRequested())
    m_reader.fire(kEventCpuCard, kCpuContact);
  if (readTypeACpuCard()) {
    if (!m_worker.stopRequested())
      m_reader.fire(kEventCpuCard, kCpuContactless);
  } else {
    readM1Card();
  }
  readSocialCard();
}

bool JXRreaderImpl::readContactCpuCard() {
  unsigned char answer[256] = {};
  unsigned char id[256];
  char number[96] = {};
  char track[256] = {};
  int idLength = 0;
  int numberLength = -1;
  int trackLength = -1;
  int numberResult = -1;
  int trackResult = -1;
  // All calls for one card share a single hold of the device lock, so the host's ReadIdCard cannot
  // get between the power-on and the reads that depend on it.
  const bool answered = withDevice([&](const Ssse32EntryPoints& sdk, int handle) {
    if (sdk.ICC_Reader_pre_PowerOn(handle, kContactSlot, answer) <= 0)
      return false;
    idLength = sdk.HD_GetCPUCardId(handle, kContactSlot, id);
    numberResult = sdk.HD_ICC_GetBankCardNo(handle, kContact, number, &numberLength);
    trackResult = sdk.HD_ICC_ReadSNIndate(handle, kContact, track, &trackLength);
    return true;
  });
  if (!answered)
    return false;

  logMethod(kLogInfo, kMethod, "Icc init(0) success");
  std::string cpuId, bankNumber, bankTrack;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_cpuKind = kCpuKindContact;
    // Each value is replaced only if its own read succeeded; otherwise the one stored earlier
    // remains.
    if (idLength != 0)
      m_contactCpuId = idHex(id, idLength, sizeof id);
    // The length starts at -1 and comes from the SDK, so it is clamped: a negative one becomes 0,
    // and one above 96 becomes 96, the size of the buffer.
    if (numberResult == 0)
      m_bankCardNumber = charactersOf(number, clampLength(numberLength, sizeof number));
    if (trackResult == 0)
      m_bankCardTrack = charactersOf(track, clampLength(trackLength, sizeof track));
    // Copies are taken so that masking and logging happen after the lock is released.
    cpuId = m_contactCpuId;
    bankNumber = m_bankCardNumber;
    bankTrack = m_bankCardTrack;
  }
  jxWriteInfo(kLogInfo, "(%s) CPU id： %s", kMethod, maskNumber(cpuId).c_str());
  jxWriteInfo(kLogInfo, "(%s) BankNumber： %s", kMethod, maskNumber(bankNumber).c_str());
  jxWriteInfo(kLogInfo, "(%s) CpuTrack2： %s", kMethod, maskText(bankTrack).c_str());
  return true;
}

bool JXRreaderImpl::readTypeACpuCard() {
  unsigned char uid[4] = {};
  unsigned char answer[32] = {};
  unsigned char id[256];
  char number[96] = {};
  char detail[2048] = {};
  char track[256] = {};
  int answerLength = 0;
  int idLength = 0;
  int numberLength = -1;
  int trackLength = -1;
  int numberResult = -1;
  int detailResult = -1;
  int trackResult = -1;
  const bool poweredOn = withDevice([&](const Ssse32EntryPoints& sdk, int handle) {
    // The chain stops at the first failing step, and its order is that of contactless activation:
    // choose Type A, request a card, resolve its uid, select it. Only a selected card can be
    // powered on below.
    if (sdk.PICC_Reader_SetTypeA(handle) != 0 || sdk.PICC_Reader_Request(handle) != 0 ||
        sdk.PICC_Reader_anticoll(handle, uid) != 0 || sdk.PICC_Reader_Select(handle, kTypeA) != 0)
      return false;
    answerLength = sdk.PICC_Reader_PowerOnTypeA(handle, answer);
    if (answerLength <= 0)
      return false;
    idLength = sdk.HD_GetTypeACardId(handle, id);
    numberResult = sdk.HD_ICC_GetBankCardNo(handle, kContactless, number, &numberLength);
    detailResult = sdk.HD_ICC_GetTxDetail(handle, kContactless, detail);
    trackResult = sdk.HD_ICC_ReadSNIndate(handle, kContactless, track, &trackLength);
    return true;
  });
  if (!poweredOn)
    return false;

  logMethod(kLogInfo, kMethod, "pIcc init(5) success");
  jxWriteInfo(kLogInfo, "(%s) TypeAPowerOnICC： %s", kMethod,
              hexOf(answer, int(clampLength(answerLength, sizeof answer))).c_str());
  std::string cpuId, bankNumber, txDetail, bankTrack;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_cpuKind = kCpuKindTypeA;
    if (idLength != 0)
      m_typeACpuId = idHex(id, idLength, sizeof id);
    if (numberResult == 0)
      m_bankCardNumber = charactersOf(number, clampLength(numberLength, sizeof number));
    if (detailResult == 0) {
      // The whole detail text becomes the one entry of the list, so CpuGetRecordNumber reports 1
      // afterwards, not a growing total.
      m_txDetail = textOf(detail, sizeof detail);
      m_txRecords = {m_txDetail};
    }
    if (trackResult == 0)
      m_bankCardTrack = charactersOf(track, clampLength(trackLength, sizeof track));
    cpuId = m_typeACpuId;
    bankNumber = m_bankCardNumber;
    txDetail = m_txDetail;
    bankTrack = m_bankCardTrack;
  }
  // These lines are tied to this pass's results, so a value kept from an earlier read is not
  // logged as if it were new.
  if (idLength != 0)
    jxWriteInfo(kLogInfo, "(%s) TypeA CPU id： %s", kMethod, maskNumber(cpuId).c_str());
  if (numberResult == 0)
    jxWriteInfo(kLogInfo, "(%s) TypeA  BankNumber： %s", kMethod, maskNumber(bankNumber).c_str());
  if (detailResult == 0)
    jxWriteInfo(kLogInfo, "(%s) TypeAGetTxDetail： %s", kMethod, maskText(txDetail).c_str());
  if (trackResult == 0)
    jxWriteInfo(kLogInfo, "(%s) CpuTrack2： %s", kMethod, maskText(bankTrack).c_str());
  return true;
}

void JXRreaderImpl::readM1Card() {
  unsigned char serial[128] = {};
  const bool answered = withDevice([&](const Ssse32EntryPoints& sdk, int handle) {
    // Type A mode is not set here: readTypeACpuCard has already issued that call earlier in the
    // same pass, before reporting that no CPU card answered.
    return sdk.PICC_Reader_Request(handle) == 0 && sdk.PICC_Reader_anticoll(handle, serial) == 0;
  });
  if (!answered)
    return;
  // Only the first 4 bytes of the 128-byte buffer are shown as the UID.
  jxWriteInfo(kLogDeviceError, "(%s) M1 UID:%s", kMethod, maskNumber(hexOf(serial, 4)).c_str());
  if (!m_worker.stopRequested())
    m_reader.fire(kEventM1Card, 0);
}

void JXRreaderImpl::readSocialCard() {
  char number[256] = {};
  char idNumber[256] = {};
  char name[256] = {};
  char sex[256] = {};
  char birth[256] = {};
  const int result = withDevice([&](const Ssse32EntryPoints& sdk, int handle) {
    return sdk.PICC_Reader_SSCardInfo1(handle, number, idNumber, name, sex, birth);
  });
  if (result != 0)
    return;

  // The number arrives as 9 coded bytes, one character each, while the name is taken as text.
  const std::string socialNumber = decodeSocialCodes(number, 9);
  const std::string socialName = textOf(name, sizeof name);
  {
    // Both fields change under one lock, so a getter cannot see a new number beside an old name in
    // between.
    std::lock_guard<std::mutex> lock(m_lock);
    m_socialCardNumber = socialNumber;
    m_socialName = socialName;
  }
  // Sex, birth and id number are used for the masked log only; a sex code other than '1' or '2'
  // gives an empty text.
  const std::string sexText = sex[0] == '1' ? "男" : sex[0] == '2' ? "女" : "";
  jxWriteInfo(kLogDeviceError, "(%s) SocialNum：%s", kMethod, maskNumber(socialNumber).c_str());
  jxWriteInfo(kLogDeviceError, "(%s) SocialIdNum：%s", kMethod, maskNumber(decodeSocialCodes(idNumber, 18)).c_str());
  jxWriteInfo(kLogDeviceError, "(%s) SocialName：%s", kMethod, maskText(socialName).c_str());
  jxWriteInfo(kLogDeviceError, "(%s) SocialSex：%s", kMethod, maskText(sexText).c_str());
  // The birth field is shown as the hex of its first 4 bytes; the cast is needed because hexOf
  // takes unsigned bytes.
  jxWriteInfo(kLogDeviceError, "(%s) SocialBorn：%s", kMethod,
              maskText(hexOf(reinterpret_cast<const unsigned char*>(birth), 4)).c_str());
  if (!m_worker.stopRequested())
    m_reader.fire(kEventSocialCard, 0);
}

int JXRreaderImpl::ReaderGetCpuId(char* buffer) const {
  std::lock_guard<std::mutex> lock(m_lock);
  // When both card types answer in one pass, the Type A read stores its kind last, so its id is
  // the one given afterwards. Before the first CPU card the call fails.
  if (m_cpuKind == kCpuKindContact)
    return copyText(m_contactCpuId, buffer);
  if (m_cpuKind == kCpuKindTypeA)
    return copyText(m_typeACpuId, buffer);
  return kFail;
}

int JXRreaderImpl::ReaderGetCpuCreditCardNumber(char* buffer) {
  std::lock_guard<std::mutex> lock(m_lock);
  // The blank-free number is written back to the member, which is why this getter is not const;
  // repeating the call changes nothing further.
  m_bankCardNumber = removeBlanks(m_bankCardNumber);
  return m_bankCardNumber.empty() ? kFail : copyText(m_bankCardNumber, buffer);
}

int JXRreaderImpl::ReaderGetSocialCardData(int index, char* buffer) const {
  std::lock_guard<std::mutex> lock(m_lock);
  // An unknown index leaves a null pointer, which the next line turns into kFail together with the
  // empty case.
  const std::string* value = index == 1 ? &m_socialName : index == 2 ? &m_socialCardNumber : nullptr;
  return value && !value->empty() ? copyText(*value, buffer) : kFail;
}

int JXRreaderImpl::CpuGetBankCardTrack(char* buffer) const {
  std::lock_guard<std::mutex> lock(m_lock);
  // There is no check for an empty track here, unlike the card number getter: the stored text goes
  // to copyText as it is.
  return copyText(m_bankCardTrack, buffer);
}

int JXRreaderImpl::CpuGetRecordNumber() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return static_cast<int>(m_txRecords.size());
}

int JXRreaderImpl::CpuGetBankCardRecord(int index, char* buffer) const {
  std::lock_guard<std::mutex> lock(m_lock);
  // The index is passed on unchecked, so its range is a matter for copyEntry; the lock keeps the
  // list from being replaced during the copy.
  return copyEntry(m_txRecords, index, buffer);
}
