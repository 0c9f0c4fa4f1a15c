/*
 * Keeps one port number in an ini file between runs. Both functions build the same path and test
 * it with usable before they read or write the file.
 */
#include "remembered_port.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "plugin_folders.h"
#include "profile_file.h"
#include "user_folders.h"

namespace {

const char kSection[] = "JX";
const char kKey[] = "idcardPort";

std::string configFolder() { return quorl::plugin::joinPath(quorl::userConfigFolder(), "Quorl/Cfg"); }

std::string libIniPath() { return quorl::plugin::joinPath(configFolder(), "lib.ini"); }

bool usable(const std::string& path) { return ::access(path.c_str(), R_OK | W_OK) == 0; }

}  // namespace

int rememberedPort() {
  const std::string path = libIniPath();
  return usable(path) ? quorl::plugin::readProfileInt(path, kSection, kKey, 0) : 0;
}

void rememberPort(int port) {
  const std::string path = libIniPath();
  // On the first run the file does not exist, so usable fails and the folder is made; only when
  // that fails too is the write given up.
  if (!usable(path) && !quorl::makeFolders(configFolder())) {
    return;
  }
  quorl::plugin::writeProfileString(path, kSection, kKey, std::to_string(port));
}
