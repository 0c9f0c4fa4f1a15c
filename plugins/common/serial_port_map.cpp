/*
 * Resolves Windows-style serial port names to device paths. A name is first reduced to its
 * trailing number, which is looked up as a COM<n> entry in the folder named by QUORL_SERIAL_DIR
 * and then in the SERIALCOMM section of serial.ini. Both sources are read again on each call, so a
 * changed map takes effect at the next lookup.
 */
#include "serial_port_map.h"

#include "plugin_folders.h"
#include "profile_file.h"
#include "user_folders.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace quorl::plugin {
namespace {

std::string serialMapPath() { return joinPath(quorl::userConfigFolder(), "Quorl/Cfg/serial.ini"); }

std::string deviceInSerialDir(int number) {
  const char* dir = std::getenv("QUORL_SERIAL_DIR");
  if (!dir || !*dir)
    return {};
  const std::string entry = std::string(dir) + "/COM" + std::to_string(number);
  struct stat info { };
  // lstat does not follow links, so a COM<n> symlink counts as present even while its target is
  // unplugged.
  return lstat(entry.c_str(), &info) == 0 ? entry : std::string();
}

std::string deviceInSerialMap(int number) {
  for (const auto& [name, device] : readProfileSection(serialMapPath(), "SERIALCOMM")) {
    if (serialPortNumber(name) == number)
      return device;
  }
  return {};
}

}  // namespace

int serialPortNumber(const std::string& name) {
  size_t first = name.size();
  while (first > 0 && std::isdigit(static_cast<unsigned char>(name[first - 1])))
    --first;
  const std::string digits = name.substr(first);
  // Nine digits at most keep std::stoi within a 32-bit int: 999999999 still fits, while a longer
  // number gives -1 instead of an exception.
  if (digits.empty() || digits.size() > 9)
    return -1;
  return std::stoi(digits);
}

std::vector<std::string> serialPortNames() {
  std::vector<std::string> names;
  for (const auto& entry : readProfileSection(serialMapPath(), "SERIALCOMM")) {
    if (serialPortNumber(entry.first) >= 0)
      names.push_back(entry.first);
  }
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return serialPortNumber(a) < serialPortNumber(b);
  });
  return names;
}

std::string serialPortName(int number) {
  const std::string name = "COM" + std::to_string(number);
  return number < 10 ? name : "\\\\.\\" + name;
}

std::string resolveSerialPort(const std::string& name) {
  const int number = serialPortNumber(name);
  // Number 0 is refused along with -1, so "COM0" does not resolve although serialPortNames() would
  // list it.
  if (number <= 0)
    return {};
  const std::string device = deviceInSerialDir(number);
  return device.empty() ? deviceInSerialMap(number) : device;
}

}  // namespace quorl::plugin
