// A plug-in copied alone into a folder of its own, so that a test can take a
// vendor library away from it or put another one beside it.
#pragma once

#include <QMap>
#include <QString>

namespace quorl::test {

// Copies lib<name>.so into `folder` (created when missing) and each library of
// `besideIt` (file name there -> source path) next to it. The copy's path, or
// an empty text when a copy failed.
QString copyPluginInto(const QString& folder, const QString& name, const QMap<QString, QString>& besideIt = {});

// The same with one vendor library `vendorFile` beside the copy, taken from
// `vendorSource`, or with none when `vendorSource` is empty.
QString copyPluginWithVendor(const QString& folder, const QString& name, const QString& vendorFile,
                             const QString& vendorSource);

// Puts the plug-in's own `vendorFile` back beside the copy in `folder`.
bool restoreVendorInto(const QString& folder, const QString& name, const QString& vendorFile);

}  // namespace quorl::test
