// The serial barcode scanner's port: opened and probed on the caller's
// request, set up with fixed 9-byte frames and polled for codes. No thread.
#pragma once

#include "serial_port.h"

class ScannerPort {
 public:
  // The port cell holds no device until openPort.
  int Init() { return 0; }
  int Deinit();

  int openPort(int port);
  int closePort();
  int enable(int on);
  int getData(char* buffer);

 private:
  bool createFile(int number);
  bool answersProbe(int number);
  // Sends one frame and reads the 7-byte answer; 0, or -1 when the scanner
  // did not accept it.
  int sendSetting(const unsigned char* frame);

  quorl::plugin::SerialPort m_port;
};
