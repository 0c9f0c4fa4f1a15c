#pragma once

#include <QString>

// Base name of a photo saved without a name from the page: "yyyyMMdd-hhmmsszzz".
QString photoTimeStamp();

// Base name of the next saved photo: the name the page set, taken and cleared in
// one step so that it names exactly one file, else the time stamp.
QString takePhotoBaseName();

// The photo folder + "/" + baseName + ".jpg", in the form handed to the camera
// library and carried by replies.
QString photoPath(const QString &baseName);
