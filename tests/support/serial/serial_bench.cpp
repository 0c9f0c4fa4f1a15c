/*
 * Sets up a folder of COM links to pseudo-terminal devices and names it in QUORL_SERIAL_DIR while
 * the bench lives. Free functions beside it check line settings and parse layout texts.
 */
#include "serial_bench.h"

#include "serial_port_map.h"

#include <QByteArray>

#include <sys/stat.h>

#include <sstream>

namespace quorl::test {

SerialBench::SerialBench(const std::string& folder) : m_folder(folder) {
  ::mkdir(m_folder.c_str(), 0700);
  // Through Qt's environment lock: the test runner's watchdog thread reads the environment too.
  qputenv("QUORL_SERIAL_DIR", QByteArray(m_folder.c_str()));
}

SerialBench::~SerialBench() {
  m_otherPrograms.clear();
  m_devices.clear();
  qunsetenv("QUORL_SERIAL_DIR");
}

PtyPeer& SerialBench::attach(int number, size_t requestSize, PtyPeer::Responder responder) {
  auto peer = std::make_unique<PtyPeer>(requestSize, std::move(responder));
  peer->bindAs(m_folder, number);
  // The peer stays where it is on the heap when its pointer moves, so this reference holds until
  // the bench drops the device.
  PtyPeer& attached = *peer;
  m_devices[number] = std::move(peer);
  return attached;
}

bool SerialBench::holdOpen(int number) {
  m_otherPrograms.push_back(std::make_unique<plugin::SerialPort>());
  return m_otherPrograms.back()->open(plugin::serialPortName(number));
}

bool isRaw9600_8N1(const termios& line) {
  // Comparing the masked control flags with CS8 demands eight data bits, no parity and one stop
  // bit in one test.
  return cfgetispeed(&line) == B9600 && cfgetospeed(&line) == B9600 &&
         (line.c_cflag & (CSIZE | PARENB | CSTOPB)) == CS8 && (line.c_iflag & (INPCK | ICRNL | IXON)) == 0 &&
         (line.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (line.c_oflag & OPOST) == 0;
}

std::map<int, std::string> deviceLayout(const std::string& text) {
  std::map<int, std::string> layout;
  std::istringstream entries(text);
  std::string entry;
  while (entries >> entry) {
    // "3:a:b" gives 3 and "a:b", as only the first colon splits; a repeated number keeps its last
    // text.
    const auto colon = entry.find(':');
    layout[std::stoi(entry.substr(0, colon))] = entry.substr(colon + 1);
  }
  return layout;
}

}  // namespace quorl::test
