// The one instance behind the four export families of the multi-function
// card reader: IdCardApi, ReaderApi, MagneticCardApi and ShenZhenTongApi.
// One polling thread serves every active family; it runs while at least one
// family is started.
#pragma once

#include "plugin_skeleton.h"
#include "ssse32_entry_points.h"

#include <mutex>
#include <string>
#include <vector>

class JXRreaderImpl {
 public:
  JXRreaderImpl();
  ~JXRreaderImpl();
  JXRreaderImpl(const JXRreaderImpl&) = delete;
  JXRreaderImpl& operator=(const JXRreaderImpl&) = delete;

  // Loads libSSSE32.so from the plug-in's folder and opens the reader on "USB1".
  int Init();
  // Stops every family and the thread, then closes the reader and frees the SDK.
  int Deinit();

  // Family start and stop exports (0 or -1).
  int DiscernIdCard(CardEventCallback callback, void* user);
  int StopIdCardDiscern();
  int ReaderStart(ReaderEventCallback callback, void* user);
  int ReaderStop();
  int MagneticCardReaderStart(CardEventCallback callback, void* user);
  int MagneticCardReaderStop();
  int StartShenZhenTongCard(CardEventCallback callback, void* user);
  int StopShenZhenTongCard();

  // IdCardApi.
  int ReadIdCard();
  int GetIdCardData(int index, char* buffer) const;
  HBITMAP IdCardGetPhoto() const;

  // ReaderApi.
  int ReaderGetCpuId(char* buffer) const;
  int ReaderGetCpuCreditCardNumber(char* buffer);
  int ReaderGetSocialCardData(int index, char* buffer) const;
  int CpuGetBankCardTrack(char* buffer) const;
  int CpuGetRecordNumber() const;
  int CpuGetBankCardRecord(int index, char* buffer) const;

  // MagneticCardApi.
  int MagneticCardGetData(int track, char* buffer) const;
  int MagneticCardGetNumber(char* buffer) const;

  // ShenZhenTongApi.
  int GetShenZhenTongNumber(char* number, char* balance) const;
  int GetShenZhenTongCardRecordNumber() const;
  int GetShenZhenTongCardRecord(int index, char* buffer) const;

 private:
  struct IdCardFields {
    std::string name, gender, nation, birth, address, number, office, validFrom, validTo;
  };

  bool sdkLoaded() const { return m_library.loaded(); }
  int Start();
  int Stop();
  void ThreadFunc();
  // Family start and stop over the family's callback slot.
  template <class Callback>
  int startFamily(quorl::plugin::CallbackSlot<Callback>& family, Callback callback, void* user);
  template <class Callback>
  int stopFamily(quorl::plugin::CallbackSlot<Callback>& family, bool magnetic = false);

  // The polls (one pass each).
  void readICCard();
  bool readContactCpuCard();
  bool readTypeACpuCard();
  void readM1Card();
  void readSocialCard();
  void readMagneticCard();
  void readShenZhenTong();
  int readIdCard();

  // The polling thread and the host's ReadIdCard share the reader: the
  // device lock keeps their SDK calls from overlapping.
  template <class Steps>
  auto withDevice(Steps steps) {
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    return steps(m_sdk, m_readerHandle);
  }

  quorl::plugin::CallbackSlot<ReaderEventCallback> m_reader;
  quorl::plugin::CallbackSlot<CardEventCallback> m_magnetic;
  quorl::plugin::CallbackSlot<CardEventCallback> m_shenZhenTong;
  quorl::plugin::CallbackSlot<CardEventCallback> m_idCard;
  int m_activeCount = 0;

  // Guards every stored value a getter reads; SDK calls are made without it.
  mutable std::mutex m_lock;

  IdCardFields m_id;
  quorl::plugin::PrivateTempFolder m_tempFolder;
  std::string m_photoPath;    // the last card's photo, handed out by IdCardGetPhoto
  std::string m_readingPath;  // where the SDK writes the photo of a read in progress

  std::string m_bankCardNumber;
  std::string m_contactCpuId;
  std::string m_typeACpuId;
  std::string m_txDetail;
  std::vector<std::string> m_txRecords;
  std::string m_bankCardTrack;
  std::string m_socialCardNumber;
  std::string m_socialName;
  int m_cpuKind = 255;

  std::string m_magNumber;
  std::string m_magTracks[3];

  int m_sztBalance = 0;
  int m_sztCardNumber = 0;
  std::vector<std::string> m_sztRecords;

  std::mutex m_deviceMutex;
  quorl::plugin::VendorLibrary m_library{"libSSSE32.so"};
  Ssse32EntryPoints m_sdk;
  int m_readerHandle = 0;
  quorl::plugin::WorkerThread m_worker;  // last: stopped before anything it uses goes
};
