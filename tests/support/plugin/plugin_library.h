// A plug-in (or a stand-in library) loaded as a host loads it: dlopen with
// RTLD_NOW | RTLD_LOCAL, names looked up with dlsym, closed on destruction.
#pragma once

#include <QString>
#include <QStringList>

namespace quorl::test {

// <build>/bin/plugins/<name>/lib<name>.so and its folder.
QString pluginFolder(const QString& name);
QString pluginPath(const QString& name);

// The function names a shared library exports (its defined dynamic symbols),
// sorted; empty when they cannot be listed.
QStringList exportedFunctions(const QString& path);

class PluginLibrary {
 public:
  explicit PluginLibrary(const QString& path);
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;
  ~PluginLibrary();

  bool isLoaded() const { return m_handle != nullptr; }
  QString errorString() const { return m_error; }
  const QString& path() const { return m_path; }

  // The exported function `name`, or null.
  void* symbol(const char* name) const;
  template <class Fn>
  Fn* entry(const char* name) const {
    return reinterpret_cast<Fn*>(symbol(name));
  }

 private:
  QString m_path;
  QString m_error;
  void* m_handle = nullptr;
};

}  // namespace quorl::test
