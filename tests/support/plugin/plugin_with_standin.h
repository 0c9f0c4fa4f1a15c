// A plug-in loaded as a host loads it, with its vendor stand-in loaded first
// from the plug-in's folder: the plug-in's own dlopen of that file then
// reaches this very library, which a test scripts through its simulation
// controls.
#pragma once

#include "plugin_library.h"

#include <QString>

#include <memory>

namespace quorl::test {

class PluginWithStandin {
 public:
  // lib<plugin>.so and `standinFile` beside it.
  PluginWithStandin(const QString& plugin, const QString& standinFile);

  bool isLoaded() const;
  QString errorString() const;
  const PluginLibrary& plugin() const { return *m_plugin; }
  const PluginLibrary& standin() const { return *m_standin; }

  // Unloads the plug-in, then the stand-in, which then reports the handles left open.
  void unload();

 private:
  std::unique_ptr<PluginLibrary> m_standin;
  std::unique_ptr<PluginLibrary> m_plugin;
};

}  // namespace quorl::test
