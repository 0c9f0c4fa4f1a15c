#include "plugin_copy.h"

#include "plugin_library.h"

#include <QDir>
#include <QFile>

namespace quorl::test {

QString copyPluginInto(const QString& folder, const QString& name, const QMap<QString, QString>& besideIt) {
  const QString copy = folder + QStringLiteral("/lib") + name + QStringLiteral(".so");
  if (!QDir().mkpath(folder) || !QFile::copy(pluginPath(name), copy))
    return {};
  for (auto library = besideIt.cbegin(); library != besideIt.cend(); ++library)
    if (!QFile::copy(library.value(), folder + '/' + library.key()))
      return {};
  return copy;
}

QString copyPluginWithVendor(const QString& folder, const QString& name, const QString& vendorFile,
                             const QString& vendorSource) {
  QMap<QString, QString> besideIt;
  if (!vendorSource.isEmpty())
    besideIt.insert(vendorFile, vendorSource);
  return copyPluginInto(folder, name, besideIt);
}

bool restoreVendorInto(const QString& folder, const QString& name, const QString& vendorFile) {
  const QString target = folder + '/' + vendorFile;
  QFile::remove(target);
  return QFile::copy(pluginFolder(name) + '/' + vendorFile, target);
}

}  // namespace quorl::test
