#pragma once

#include "sdt_entry_points.h"

// Finds the reader and leaves its port open: the port that worked last time,
// then the USB ports, then the serial ports of the platform's list.
class ReaderPortSearch {
 public:
  explicit ReaderPortSearch(const SdtEntryPoints& sdt) : m_sdt(sdt) { }

  // The open port, or -1 when no reader answers.
  int searchAndOpenPort() const;

 private:
  // Opens `port` and asks the reader's SAM; the port stays open only when both succeed.
  bool tryPort(int port) const;
  int searchUsbPort() const;
  int searchComPort() const;

  const SdtEntryPoints& m_sdt;
};
