/*
 * Loads one shared library from the plug-in folder and records which looked-up names it lacks.
 * Load first, then bind, then ask allBound(); after unload() the pointers already bound must not
 * be called.
 */
#include "vendor_library.h"

#include "plugin_folders.h"

#include <dlfcn.h>

namespace quorl::plugin {

VendorLibrary::VendorLibrary(std::string fileName) : m_fileName(std::move(fileName)) { }

VendorLibrary::~VendorLibrary() { unload(); }

bool VendorLibrary::load() {
  if (m_handle)
    return true;
  // Names missed in an earlier attempt must not count against this load.
  m_missing.clear();
  m_path = joinPath(pluginFolder(), m_fileName);
  // RTLD_LOCAL: the vendor's names never stand in for another plug-in's.
  m_handle = ::dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m_handle) {
    const char* reason = ::dlerror();
    m_error = reason ? reason : "dlopen failed";
    return false;
  }
  m_error.clear();
  return true;
}

void VendorLibrary::unload() {
  if (m_handle)
    ::dlclose(m_handle);
  m_handle = nullptr;
}

void* VendorLibrary::lookup(const char* name) {
  void* entry = m_handle ? ::dlsym(m_handle, name) : nullptr;
  if (!entry)
    m_missing.emplace_back(name);
  return entry;
}

}  // namespace quorl::plugin
