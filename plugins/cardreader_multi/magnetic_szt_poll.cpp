// MagneticCardApi and ShenZhenTongApi of the multi-function reader: the
// polls of a swiped stripe and of a ShenZhenTong transit card, and their getters.
#include "cardreader_multi_impl.h"

#include <cstdio>

using namespace quorl::plugin;

namespace {

constexpr int kMagneticMode = 5;
constexpr int kSztRecordSlots = 10;
constexpr size_t kSztDateBytes = 7;

}  // namespace

void JXRreaderImpl::readMagneticCard() {
  char number[256] = {};
  char tracks[3][256] = {};
  unsigned char numberLength = 0;
  unsigned char trackLengths[3] = {255, 255, 255};
  const int result = withDevice([&](const Ssse32EntryPoints& sdk, int handle) {
    return sdk.MagCardAllData(handle, kMagneticMode, &numberLength, number, &trackLengths[0], tracks[0],
                              &trackLengths[1], tracks[1], &trackLengths[2], tracks[2]);
  });
  if (result != 0)
    return;

  // A length byte never exceeds 255, so every take stays inside its 256-byte buffer.
  const std::string cardNumber = charactersOf(number, numberLength);
  std::string trackTexts[3];
  bool anyTrack = false;
  for (int i = 0; i < 3; ++i) {
    trackTexts[i] = charactersOf(tracks[i], trackLengths[i]);
    anyTrack = anyTrack || !trackTexts[i].empty();
  }
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_magNumber = cardNumber;
    for (int i = 0; i < 3; ++i)
      m_magTracks[i] = trackTexts[i];
  }
  if (!anyTrack || m_worker.stopRequested() || !m_magnetic.armed())
    return;
  logMethod(kLogInfo, "JXRreaderImpl::readMagneticCard", "Detect MagneticCard");
  jxWriteInfo(kLogInfo, "[Number]:%s", maskNumber(cardNumber).c_str());
  jxWriteInfo(kLogInfo, "[t1]:%s", maskText(trackTexts[0]).c_str());
  jxWriteInfo(kLogInfo, "[t2]:%s", maskText(trackTexts[1]).c_str());
  jxWriteInfo(kLogInfo, "[t3]:%s", maskText(trackTexts[2]).c_str());
  m_magnetic.fire(kEventMagneticCard);
}

void JXRreaderImpl::readShenZhenTong() {
  static const char* const kMethod = "JXRreaderImpl::readShenZhenTong";
  int cardNumber = -1;
  int balance = -1;
  int numberResult = -1;
  int balanceResult = -1;
  std::vector<std::string> records;
  withDevice([&](const Ssse32EntryPoints& sdk, int handle) {
    unsigned char extra1[4] = {};
    unsigned char extra2[4] = {};
    numberResult = sdk.HD_ICC_GetSZTNO(handle, &cardNumber, extra1, extra2);
    balanceResult = sdk.HD_ICC_GetSZTBalance(handle, &balance);
    for (int index = 0; index < kSztRecordSlots; ++index) {
      int amount = -1;
      unsigned char terminal[6] = {};
      unsigned char date[12] = {};
      if (sdk.HD_ICC_GetSZTRC(handle, &amount, terminal, index, date) != 0)
        continue;
      char record[256];
      std::snprintf(record, sizeof record, "消费金额:%d 消费终端号:%s 消费日期:%s", amount,
                    hexText(terminal, sizeof terminal).c_str(), hexText(date, kSztDateBytes).c_str());
      records.emplace_back(record);
    }
  });

  size_t recordCount = 0;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (numberResult == 0)
      m_sztCardNumber = cardNumber;
    if (balanceResult == 0)
      m_sztBalance = balance;
    // The list holds the records of the latest pass that read any: a pass
    // whose balance read fails replaces them too instead of adding to them,
    // so a card left on the reader never grows the list without bound.
    if (balanceResult == 0 || !records.empty())
      m_sztRecords = std::move(records);
    recordCount = m_sztRecords.size();
  }
  if (balanceResult == 0)
    jxWriteInfo(kLogInfo, "(%s) ShenZhenTongAmount:%d分", kMethod, balance);
  if ((numberResult == 0 || balanceResult == 0) && m_shenZhenTong.fire(kEventShenZhenTong))
    jxWriteInfo(kLogInfo, "(%s) ShenZhenTongRecord:%d", kMethod, static_cast<int>(recordCount));
}

int JXRreaderImpl::MagneticCardGetData(int track, char* buffer) const {
  if (track < 0 || track > 2)
    return kFail;
  std::lock_guard<std::mutex> lock(m_lock);
  return copyText(m_magTracks[track], buffer);
}

int JXRreaderImpl::MagneticCardGetNumber(char* buffer) const {
  std::lock_guard<std::mutex> lock(m_lock);
  return copyText(m_magNumber, buffer);
}

int JXRreaderImpl::GetShenZhenTongNumber(char* number, char* balance) const {
  if (!number || !balance)
    return kFail;
  std::lock_guard<std::mutex> lock(m_lock);
  std::sprintf(number, "%d", m_sztCardNumber);
  std::sprintf(balance, "%d", m_sztBalance);
  return kOk;
}

int JXRreaderImpl::GetShenZhenTongCardRecordNumber() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return static_cast<int>(m_sztRecords.size());
}

int JXRreaderImpl::GetShenZhenTongCardRecord(int index, char* buffer) const {
  std::lock_guard<std::mutex> lock(m_lock);
  // Unlike every other text getter: the length without the terminator.
  const int result = copyEntry(m_sztRecords, index, buffer);
  return result == kFail ? kFail : result - 1;
}
