/*
 * Turns a port name into a device path with its own small reader for serial.ini. The trailing
 * number of the name selects a COM<n> entry in the QUORL_SERIAL_DIR folder, and without one the
 * SERIALCOMM section is scanned line by line. An empty result stands for a port that does not
 * exist.
 */
#include "serial_port_names.h"

#include "user_folders.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace quorl::plugin {

namespace {

// Carriage returns count as blanks here, so an ini file with Windows line ends parses the same
// way.
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos)
    return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts matter: std::tolower is undefined for a negative char, which a non-ASCII byte may
    // be.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// The decimal number at the end of a port name ("\\.\COM12" gives 12); -1 when there is none.
int portNumber(const std::string& name) {
  size_t first = name.size();
  while (first > 0 && std::isdigit(static_cast<unsigned char>(name[first - 1])))
    --first;
  const std::string digits = name.substr(first);
  if (digits.empty() || digits.size() > 9)
    return -1;
  return std::stoi(digits);
}

std::string deviceInSerialDir(int number) {
  const char* dir = std::getenv("QUORL_SERIAL_DIR");
  if (!dir || !*dir)
    return {};
  const std::string entry = std::string(dir) + "/COM" + std::to_string(number);
  struct stat info {};
  return lstat(entry.c_str(), &info) == 0 ? entry : std::string();
}

std::string deviceInSerialMap(int number) {
  std::ifstream ini(quorl::userConfigFolder() + "/Quorl/Cfg/serial.ini");
  bool inMap = false;
  // A file that cannot be opened ends this loop at once and gives the empty result.
  for (std::string line; std::getline(ini, line);) {
    line = trimmed(line);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      // Each header switches the flag on or off, so entries count in a repeated SERIALCOMM section
      // too, and "[ serialcomm ]" also matches.
      inMap = sameName(trimmed(line.substr(1, line.size() - 2)), "SERIALCOMM");
      continue;
    }
    const size_t equals = line.find('=');
    if (!inMap || line.empty() || line.front() == ';' || equals == std::string::npos)
      continue;
    // Numbers are compared, not spellings: "COM3=/dev/ttyUSB0" and "\\.\COM3=/dev/ttyUSB0" both
    // answer for 3, and the first match wins.
    if (portNumber(trimmed(line.substr(0, equals))) == number)
      return trimmed(line.substr(equals + 1));
  }
  return {};
}

}  // namespace

std::string serialPortName(int number) {
  const std::string name = "COM" + std::to_string(number);
  return number < 10 ? name : "\\\\.\\" + name;
}

std::string resolveSerialPort(const std::string& name) {
  const int number = portNumber(name);
  if (number <= 0)
    return {};
  const std::string device = deviceInSerialDir(number);
  return device.empty() ? deviceInSerialMap(number) : device;
}

}  // namespace quorl::plugin
