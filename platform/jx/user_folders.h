// The per-user folders of this platform: application data ($XDG_CONFIG_HOME,
// default ~/.config) and temporary files ($TMPDIR, default /tmp).
#pragma once

#include <cstdlib>
#include <string>

namespace quorl {

inline std::string userConfigFolder() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
    return config;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "") + "/.config";
}

inline std::string userTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

}  // namespace quorl
