#include "private_temp_folder.h"

#include "plugin_folders.h"
#include "user_folders.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace quorl::plugin {
namespace {

// The folder holds only plain files that the plug-in or its vendor wrote.
void removeFolder(const std::string& path) {
  if (DIR* dir = ::opendir(path.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..")
        ::unlink(joinPath(path, name).c_str());
    }
    ::closedir(dir);
  }
  ::rmdir(path.c_str());
}

}  // namespace

PrivateTempFolder::PrivateTempFolder(const std::string& prefix) {
  std::string pattern = joinPath(quorl::userTempFolder(), prefix + "-XXXXXX");
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp creates the folder with mode 0700.
  if (::mkdtemp(buffer.data()))
    m_path = buffer.data();
}

PrivateTempFolder::~PrivateTempFolder() {
  if (valid())
    removeFolder(m_path);
}

std::string PrivateTempFolder::filePath(const std::string& name) const {
  return valid() ? joinPath(m_path, name) : std::string();
}

}  // namespace quorl::plugin
