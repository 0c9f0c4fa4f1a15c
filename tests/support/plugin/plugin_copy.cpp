/*
 * Builds a small program tree around a copied plug-in. The shared libraries go to bin/, the
 * plug-in to its own folder below, and chosen vendor libraries beside it. A failed copy ends the
 * work and leaves the files copied so far in place.
 */
#include "plugin_copy.h"

#include "plugin_library.h"

#include <QDir>
#include <QFile>

namespace quorl::test {

namespace {

// The libraries of bin/ that plug-ins link: their run path leads from their folder up to bin/.
constexpr const char* kBinLibraries[] = {"libjx.so", "libquorlRig.so", "libwinmm.so"};

bool copyBinLibraries(const QString& bin) {
  for (const char* library : kBinLibraries) {
    const QString target = bin + '/' + QLatin1String(library);
    // QFile::copy does not overwrite, so a library already there is kept; this lets several
    // plug-ins share one root.
    if (!QFile::exists(target) && !QFile::copy(QStringLiteral(QUORL_BIN_DIR "/") + QLatin1String(library), target))
      return false;
  }
  return true;
}

}  // namespace

QString copiedPluginFolder(const QString& root, const QString& name) {
  return root + QStringLiteral("/bin/plugins/") + name;
}

QString copyPluginInto(const QString& root, const QString& name, const QMap<QString, QString>& besideIt) {
  const QString folder = copiedPluginFolder(root, name);
  const QString copy = folder + QStringLiteral("/lib") + name + QStringLiteral(".so");
  // Creating the plug-in's folder also creates bin/ above it, which the library copies need, so it
  // comes first. Copying the same plug-in into the same root twice fails, because its file already
  // exists.
  if (!QDir().mkpath(folder) || !copyBinLibraries(root + QStringLiteral("/bin")) ||
      !QFile::copy(pluginPath(name), copy))
    return {};
  for (auto library = besideIt.cbegin(); library != besideIt.cend(); ++library)
    if (!QFile::copy(library.value(), folder + '/' + library.key()))
      return {};
  return copy;
}

QString copyPluginWithVendor(const QString& root, const QString& name, const QString& vendorFile,
                             const QString& vendorSource) {
  QMap<QString, QString> besideIt;
  if (!vendorSource.isEmpty())
    besideIt.insert(vendorFile, vendorSource);
  return copyPluginInto(root, name, besideIt);
}

bool restoreVendorInto(const QString& root, const QString& name, const QString& vendorFile) {
  const QString target = copiedPluginFolder(root, name) + '/' + vendorFile;
  // The old file has to go first, since the copy would fail on an existing one. The result is
  // ignored because the file may already be absent.
  QFile::remove(target);
  return QFile::copy(pluginFolder(name) + '/' + vendorFile, target);
}

}  // namespace quorl::test
