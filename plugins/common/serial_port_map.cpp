#include "serial_port_map.h"

#include "user_folders.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>

namespace quorl::plugin {

namespace {

const char kDeviceNamespace[] = "\\\\.\\";

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos)
    return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string deviceInSerialDir(int number) {
  const char* dir = std::getenv("QUORL_SERIAL_DIR");
  if (!dir || !*dir)
    return {};
  const std::string entry = std::string(dir) + "/COM" + std::to_string(number);
  struct stat info {};
  return lstat(entry.c_str(), &info) == 0 ? entry : std::string();
}

// [SERIALCOMM] lines pair a port name with its device; either side may come
// first ("COM3=/dev/ttyUSB0", or "/dev/ttyUSB0=COM3" as the registry lists it).
std::string deviceInSerialIni(int number) {
  std::ifstream ini(quorl::userConfigFolder() + "/Quorl/Cfg/serial.ini");
  bool inMap = false;
  std::string line;
  while (std::getline(ini, line)) {
    line = trimmed(line);
    if (line.empty() || line[0] == ';' || line[0] == '#')
      continue;
    if (line.front() == '[') {
      inMap = line.back() == ']' && equalsIgnoringCase(trimmed(line.substr(1, line.size() - 2)), "SERIALCOMM");
      continue;
    }
    const auto equals = line.find('=');
    if (!inMap || equals == std::string::npos)
      continue;
    const std::string key = trimmed(line.substr(0, equals));
    const std::string value = trimmed(line.substr(equals + 1));
    if (serialPortNumber(key) == number && !value.empty())
      return value;
    if (serialPortNumber(value) == number && !key.empty())
      return key;
  }
  return {};
}

}  // namespace

std::string serialPortName(int number) {
  const std::string name = "COM" + std::to_string(number);
  return number < 10 ? name : kDeviceNamespace + name;
}

int serialPortNumber(const std::string& name) {
  std::string rest = name;
  if (rest.compare(0, sizeof kDeviceNamespace - 1, kDeviceNamespace) == 0)
    rest.erase(0, sizeof kDeviceNamespace - 1);
  if (rest.size() < 4 || rest.size() > 12 || !equalsIgnoringCase(rest.substr(0, 3), "COM"))
    return 0;
  int number = 0;
  for (size_t i = 3; i < rest.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(rest[i])) || number > 99999)
      return 0;
    number = number * 10 + (rest[i] - '0');
  }
  return number;
}

std::string resolveSerialPort(const std::string& name) {
  const int number = serialPortNumber(name);
  if (number <= 0)
    return {};
  const std::string device = deviceInSerialDir(number);
  return device.empty() ? deviceInSerialIni(number) : device;
}

}  // namespace quorl::plugin
