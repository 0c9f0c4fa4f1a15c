#pragma once

#include <QString>

// Base name of a photo saved without a name from the page: "yyyyMMdd-hhmmsszzz".
QString photoTimeStamp();

// The photo folder + "/" + baseName + ".jpg", in the form handed to the camera
// library and carried by replies.
QString photoPath(const QString &baseName);
