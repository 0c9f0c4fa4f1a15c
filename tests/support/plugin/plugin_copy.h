// A plug-in copied alone into a program folder of its own, so that a test can
// take a vendor library away from it or put another one beside it. The copy is
// laid out as an installed program, so it finds by itself what a plug-in finds
// there, whatever the test program happens to have loaded.
#pragma once

#include <QMap>
#include <QString>

namespace quorl::test {

// <root>/bin/plugins/<name>: where copyPluginInto puts the copy.
QString copiedPluginFolder(const QString& root, const QString& name);

// Lays out a program below `root`: bin/ with the libraries plug-ins find there,
// lib<name>.so in bin/plugins/<name>/, and each library of `besideIt` (file name
// there -> source path) next to it. The copy's path, or an empty text when a
// copy failed.
QString copyPluginInto(const QString& root, const QString& name, const QMap<QString, QString>& besideIt = {});

// The same with one vendor library `vendorFile` beside the copy, taken from
// `vendorSource`, or with none when `vendorSource` is empty.
QString copyPluginWithVendor(const QString& root, const QString& name, const QString& vendorFile,
                             const QString& vendorSource);

// Puts the plug-in's own `vendorFile` back beside the copy below `root`.
bool restoreVendorInto(const QString& root, const QString& name, const QString& vendorFile);

}  // namespace quorl::test
