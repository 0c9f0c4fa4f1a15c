// The serial QR scanner: found by its answer to a probe on COM1 to COM19,
// then read by a worker thread; a burst of bytes that ends in a 200 ms pause
// is one scan.
#pragma once

#include "plugin_skeleton.h"
#include "serial_port.h"

#include <mutex>
#include <string>

class JXRreaderImpl {
 public:
  int Init();
  int Deinit();

  int start(CardEventCallback callback, void* user);
  int stop();
  int getData(char* buffer);
  int lamp(bool on);
  int sound(bool on);

 private:
  bool findScanner();
  bool openPort(int number);
  bool isScannerPort();
  void threadFunc();
  void stopReading();
  int sendCommand(const char* method, const char* command);

  quorl::plugin::SerialPort m_port;
  quorl::plugin::CallbackSlot<CardEventCallback> m_callback;
  quorl::plugin::WorkerThread m_worker;
  std::mutex m_lock;
  std::string m_lastScan;
};
