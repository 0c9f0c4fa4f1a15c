// A vendor library loaded from the plug-in's own folder with RTLD_LOCAL, and
// its entry points resolved by name into the plug-in's table.
//
//   VendorLibrary sdk("libRF668_DLL.so");
//   if (!sdk.load()) ...                                // not there or not loadable
//   QUORL_BIND(sdk, m_sdk, RF668_OpenRU);               // m_sdk.RF668_OpenRU = dlsym(...)
//   QUORL_BIND(sdk, m_sdk, RF668_CloseRU);
//   if (!sdk.allBound()) { ... sdk.unload(); fail }     // a missing entry point fails Init
//
// Entry points are only ever called through the table.
#pragma once

#include <string>
#include <vector>

namespace quorl::plugin {

class VendorLibrary {
 public:
  explicit VendorLibrary(std::string fileName);
  VendorLibrary(const VendorLibrary&) = delete;
  VendorLibrary& operator=(const VendorLibrary&) = delete;
  ~VendorLibrary();

  // Loads pluginFolder()/fileName; false when it does not load (see error()).
  bool load();
  void unload();
  bool loaded() const { return m_handle != nullptr; }

  const std::string& fileName() const { return m_fileName; }
  const std::string& path() const { return m_path; }
  const std::string& error() const { return m_error; }

  // Looks `name` up; on failure `entry` is null and the name joins missing().
  template <class Fn>
  bool bind(const char* name, Fn*& entry) {
    entry = reinterpret_cast<Fn*>(lookup(name));
    return entry != nullptr;
  }
  bool allBound() const { return loaded() && m_missing.empty(); }
  const std::vector<std::string>& missing() const { return m_missing; }

 private:
  void* lookup(const char* name);

  std::string m_fileName;
  std::string m_path;
  std::string m_error;
  void* m_handle = nullptr;
  std::vector<std::string> m_missing;
};

}  // namespace quorl::plugin

// Binds the entry point `name` of `library` into the member of the same name of `table`.
#define QUORL_BIND(library, table, name) (library).bind(#name, (table).name)
