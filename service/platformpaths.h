#pragma once

#include <QString>

// The default folder for saved photos, ID photos and fingerprint files; fixed paths
// of the engine live below it.
QString defaultSaveFolder();

// The folder of composed PDFs that the page names no folder for.
QString defaultPdfFolder();

// The folder where the outside ID-reader program ZKIDROnline leaves the photo of the last card:
// QUORL_ZKIDRONLINE_DIR when set, else its installed folder.
QString zkidrOnlinePhotoFolder();
