#include "serial_port_map.h"

#include "plugin_folders.h"
#include "profile_file.h"
#include "user_folders.h"

#include <algorithm>
#include <cctype>

namespace quorl::plugin {

int serialPortNumber(const std::string& name) {
  size_t first = name.size();
  while (first > 0 && std::isdigit(static_cast<unsigned char>(name[first - 1])))
    --first;
  const std::string digits = name.substr(first);
  if (digits.empty() || digits.size() > 9)
    return -1;
  return std::stoi(digits);
}

std::vector<std::string> serialPortNames() {
  const std::string path = joinPath(quorl::userConfigFolder(), "Quorl/Cfg/serial.ini");
  std::vector<std::string> names;
  for (const auto& entry : readProfileSection(path, "SERIALCOMM")) {
    if (serialPortNumber(entry.first) >= 0)
      names.push_back(entry.first);
  }
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return serialPortNumber(a) < serialPortNumber(b);
  });
  return names;
}

}  // namespace quorl::plugin
