#include "plugin_with_standin.h"

namespace quorl::test {

PluginWithStandin::PluginWithStandin(const QString& plugin, const QString& standinFile)
    : m_standin(std::make_unique<PluginLibrary>(pluginFolder(plugin) + '/' + standinFile)),
      m_plugin(std::make_unique<PluginLibrary>(pluginPath(plugin))) { }

bool PluginWithStandin::isLoaded() const { return m_standin && m_standin->isLoaded() && m_plugin->isLoaded(); }

QString PluginWithStandin::errorString() const {
  // unload() empties both pointers, so this one test covers the plug-in as well.
  if (!m_standin)
    return QStringLiteral("unloaded");
  return m_standin->isLoaded() ? m_plugin->errorString() : m_standin->errorString();
}

void PluginWithStandin::unload() {
  m_plugin.reset();
  m_standin.reset();
}

}  // namespace quorl::test
