// Pseudo-terminal devices bound to COM names in a scratch QUORL_SERIAL_DIR,
// and other programs holding ports open.
#pragma once

#include "pty_peer.h"
#include "serial_port.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quorl::test {

class SerialBench {
 public:
  // Points QUORL_SERIAL_DIR at `folder` (created) while the bench lives.
  explicit SerialBench(const std::string& folder);
  ~SerialBench();
  SerialBench(const SerialBench&) = delete;
  SerialBench& operator=(const SerialBench&) = delete;

  PtyPeer& attach(int number, size_t requestSize, PtyPeer::Responder responder);
  PtyPeer& device(int number) { return *m_devices.at(number); }
  // Opens COM<number> as another program would; false when that fails.
  bool holdOpen(int number);

 private:
  std::string m_folder;
  std::map<int, std::unique_ptr<PtyPeer>> m_devices;
  std::vector<std::unique_ptr<plugin::SerialPort>> m_otherPrograms;
};

// True when a line is raw at 9600 baud, 8 data bits, no parity, 1 stop bit.
bool isRaw9600_8N1(const termios& line);

// "1:other 12:scanner" as {1: "other", 12: "scanner"}.
std::map<int, std::string> deviceLayout(const std::string& text);

}  // namespace quorl::test
