#pragma once

#include <QString>

// The default folder for saved photos, ID photos and fingerprint files; fixed paths
// of the engine live below it.
QString defaultSaveFolder();
