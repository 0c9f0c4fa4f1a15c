#pragma once

#include <QString>

#include <optional>

// Base name of a photo saved without a name from the page: "yyyyMMdd-hhmmsszzz".
QString photoTimeStamp();

// Why a name from the page cannot name a file in a save folder: it holds a path
// separator (either one, as the libraries read paths), is "." or ".." alone, or holds a
// control character. Empty when it can. Pages choose other folders with the folder settings.
QString fileNameFault(const QString &name);

// The pending file name, taken and cleared in one step so that it names exactly one
// file, else `fallback`. Nothing when the pending name cannot name a file: the save that
// would use it fails, and the log tells why.
std::optional<QString> takeFileBaseName(const QString &fallback);

// Base name of the next saved photo: the name the page set, else the time stamp.
std::optional<QString> takePhotoBaseName();

// The photo folder + "/" + baseName + ".jpg", in the form handed to the camera
// library and carried by replies.
QString photoPath(const QString &baseName);
