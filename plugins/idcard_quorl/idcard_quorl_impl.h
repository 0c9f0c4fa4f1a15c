#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "callback_slot.h"
#include "card_photo.h"
#include "id_card_record.h"
#include "plugin_api.h"
#include "reader_port_search.h"
#include "sdt_entry_points.h"
#include "vendor_library.h"
#include "worker_thread.h"

// The ID card plug-in's one instance: the reader found at Init, one-shot reads on
// the caller's thread and a discern thread that reads every 300 ms.
class JXRidcardImpl {
 public:
  JXRidcardImpl();
  JXRidcardImpl(const JXRidcardImpl&) = delete;
  JXRidcardImpl& operator=(const JXRidcardImpl&) = delete;
  ~JXRidcardImpl();

  int Init();
  int Deinit();
  // One card now; 0 when a card was read and its results stored.
  int Read();
  int Discern(CardEventCallback callback, void* user);
  int StopDiscern();

  int getData(int index, char* buffer);
  HBITMAP getPhoto();
  int getFingerprintData(unsigned char* buffer, int* length);
  int getFingerprintTemplate(int which, unsigned char* buffer, int* length);
  int getFinger(int which, int* finger);

 private:
  static constexpr size_t kFingerprintSize = 1024;
  static constexpr size_t kTemplateSize = 512;

  // What one read leaves for the getters; replaced as a whole under m_lock.
  struct CardResults {
    std::array<std::string, kResidentFieldCount> fields;
    bool foreign = false;
    ImagePtr photo;
    std::array<uint8_t, kFingerprintSize> fingerprint{};
    size_t fingerprintLength = 0;
    // Finger codes of the two templates; -1 until a card was read.
    int fingerHead = -1;
    int fingerTail = -1;
  };

  bool loadLibraries();
  // The port for one read: the one Init left open, else a new search.
  int openReadPort();
  void closePort(int port);
  void discernLoop();

  quorl::plugin::VendorLibrary m_sdtLibrary{"libsdtapi.so"};
  quorl::plugin::VendorLibrary m_wltLibrary{"libWltRS.so"};
  SdtEntryPoints m_sdt;
  WltEntryPoints m_wlt;
  bool m_bound = false;
  ReaderPortSearch m_portSearch{m_sdt};

  // The port that Init found, open until the first read takes it over.
  int m_initPort = -1;
  std::atomic<bool> m_initPortOpen{false};

  quorl::plugin::WorkerThread m_worker;
  quorl::plugin::CallbackSlot<CardEventCallback> m_callback;

  std::mutex m_lock;
  CardResults m_results;
};
