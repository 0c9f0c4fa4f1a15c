/*
 * Builds the paths of plug-ins, lists a library's exports by running nm, and ties one dlopen
 * handle to an object's life. A failed load leaves the handle null and keeps the reason, so
 * lookups then answer null.
 */
#include "plugin_library.h"

#include <QProcess>

#include <dlfcn.h>

namespace quorl::test {

QString pluginFolder(const QString& name) { return QStringLiteral(QUORL_BIN_DIR "/plugins/") + name; }

QString pluginPath(const QString& name) { return pluginFolder(name) + QStringLiteral("/lib") + name + ".so"; }

QStringList exportedFunctions(const QString& path) {
  QProcess nm;
  nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), path});
  if (!nm.waitForFinished(30000) || nm.exitCode() != 0)
    return {};
  QStringList names;
  for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    // A kept line reads like "1139 T name"; other symbol types, such as data or weak functions,
    // are dropped.
    if (fields.size() == 3 && fields[1] == "T")
      names << QString::fromLatin1(fields[2]);
  }
  names.sort();
  return names;
}

PluginLibrary::PluginLibrary(const QString& path) : m_path(path) {
  m_handle = ::dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
  if (!m_handle)
    m_error = QString::fromLocal8Bit(::dlerror());
}

PluginLibrary::~PluginLibrary() {
  if (m_handle)
    ::dlclose(m_handle);
}

void* PluginLibrary::symbol(const char* name) const { return m_handle ? ::dlsym(m_handle, name) : nullptr; }

}  // namespace quorl::test
