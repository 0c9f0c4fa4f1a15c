// The RF card reader: polls for a contact CPU card, a contactless CPU card,
// an M1 card and a memory card every 300 ms and tells the host when a card's
// id changes.
#pragma once

#include <mutex>
#include <string>

#include "RF668_DLL.h"
#include "callback_worker.h"
#include "plugin_api.h"
#include "vendor_library.h"

class JXRreaderImpl {
 public:
  int Init();
  int Deinit();

  int Start(ReaderEventCallback callback, void* user);
  int Stop();
  int GetCpuId(char* buffer);
  int GetM1Id(char* buffer);
  int GetMemoryId(char* buffer);

 private:
  struct EntryPoints {
    decltype(&::RF668_OpenRU) RF668_OpenRU = nullptr;
    decltype(&::RF668_CloseRU) RF668_CloseRU = nullptr;
    decltype(&::RF668_Reset) RF668_Reset = nullptr;
    decltype(&::RF668_S50DetectCard) RF668_S50DetectCard = nullptr;
    decltype(&::RF668_S50GetCardID) RF668_S50GetCardID = nullptr;
    decltype(&::RF668_S50Halt) RF668_S50Halt = nullptr;
    decltype(&::RF668_Sle4428Reset) RF668_Sle4428Reset = nullptr;
    decltype(&::RF668_Sle4428Read) RF668_Sle4428Read = nullptr;
    decltype(&::RF668_TypeA_Activate) RF668_TypeA_Activate = nullptr;
    decltype(&::RF668_TypeA_ReadATR) RF668_TypeA_ReadATR = nullptr;
    decltype(&::RF668_TypeA_Halt) RF668_TypeA_Halt = nullptr;
    decltype(&::RF668_CpuCardColdReset) RF668_CpuCardColdReset = nullptr;
    decltype(&::RF668_CpuCardPowerOff) RF668_CpuCardPowerOff = nullptr;
  };

  enum CpuKind { kNoCpu = 0, kContactlessCpu = 1, kContactCpu = 2 };

  bool bindEntryPoints();
  void ThreadFunc();
  void pollContactCpu();
  void pollContactlessCpu();
  void pollM1();
  void pollMemory();
  // Stores a card's id text; when it changed, logs it and calls the host back.
  void report(std::string& stored, const std::string& id, const char* logTag, int event);
  // An absent card's id is cleared, so that it is reported again when it comes back.
  void forget(std::string& stored);
  void setCpuKind(CpuKind kind);

  quorl::plugin::VendorLibrary m_library{"libRF668_DLL.so"};
  EntryPoints m_sdk;
  int m_reader = -1;
  quorl::plugin::CallbackWorker<ReaderEventCallback> m_worker;
  std::mutex m_lock;
  CpuKind m_cpuKind = kNoCpu;
  std::string m_m1Id;
  std::string m_memoryId;
  std::string m_contactlessCpuId;
  std::string m_contactCpuId;
};
