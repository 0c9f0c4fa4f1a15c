#pragma once

// A page on the simulated counter that takes stills:
//
//     CameraRig rig(stillCameras());
//     auto page = openLoadedPage(rig, "two");       // both videos open, signals cleared
//     const QImage still = takeStill(*page, "primaryDev_");

#include "camerarig.h"

#include <QImage>
#include <QString>

#include <memory>

// A type-1 camera in blue and a type-2 camera in green, both at 640 x 480 only.
QJsonArray stillCameras();

// Starts the service on the rig and opens a page that also listens to the secondary
// stills; loads it with the mode unless that is empty. The page's signals are cleared.
std::unique_ptr<PageClient> openLoadedPage(CameraRig &rig, const QString &mode = QStringLiteral("two"));

// Presses the photo button ("primaryDev_" or "subDev_"); the still the page got, or
// a null image when none came.
QImage takeStill(PageClient &page, const QString &button);

// The saved path a "savePhoto_success:" reply carries; empty for any other reply.
QString savedPath(const QString &reply);

// A pixel of the frame's background, away from the counter band and the mark.
QRgb backgroundPixel(const QImage &still);
