#include "plugin_folders.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace quorl::plugin {

std::string pluginFolder() {
  Dl_info info{};
  // The address of this function lies in the plug-in itself: the skeleton is
  // linked statically into every plug-in and its symbols are bound locally.
  if (::dladdr(reinterpret_cast<const void*>(&pluginFolder), &info) == 0 || !info.dli_fname)
    return {};
  std::string file = info.dli_fname;
  if (file.empty() || file[0] != '/') {
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
      return {};
    file = joinPath(cwd, file);
  }
  return file.substr(0, file.rfind('/'));
}

std::string joinPath(const std::string& folder, const std::string& name) { return folder + "/" + name; }

}  // namespace quorl::plugin
