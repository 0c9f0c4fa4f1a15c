// The magnetic stripe reader: asks the stripe library for swiped data every
// 300 ms, keeps the tracks of the last good swipe and tells the host.
#pragma once

#include <mutex>

#include "Lib100.h"
#include "callback_worker.h"
#include "plugin_api.h"
#include "swipe_tracks.h"
#include "vendor_library.h"

class JXRMagneticCardImpl {
 public:
  int Init();
  int Deinit();

  int Start(CardEventCallback callback, void* user);
  int Stop();
  int GetData(int track, char* buffer);
  int GetNumber(char* buffer);

 private:
  struct EntryPoints {
    decltype(&::setOutputOff) setOutputOff = nullptr;
    decltype(&::getPlainData) getPlainData = nullptr;
  };

  void ThreadFunc();
  void readSwipe();

  quorl::plugin::VendorLibrary m_library{"libLib100.so"};
  EntryPoints m_sdk;
  quorl::plugin::CallbackWorker<CardEventCallback> m_worker;
  std::mutex m_lock;
  quorl::plugin::SwipeTracks m_tracks;
};
