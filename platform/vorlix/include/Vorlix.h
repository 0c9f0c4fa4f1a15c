#pragma once

// The face and OCR library. Callers load it at run time from the program's folder and find
// each function by name; any of them may be missing from a given build.

#define VORLIX_EXPORT __attribute__((visibility("default")))

extern "C" {
// Nonzero when the face engine is ready.
VORLIX_EXPORT unsigned char VLInitFaceMgr();
// The face template of an image file, allocated by the library (give it back with
// VLReleaseString), or null when the file is no readable image.
VORLIX_EXPORT char16_t *VLGetFaceTemplFromFile(const char16_t *path);
// Similarity of two templates; 0 when either is null.
VORLIX_EXPORT int VLCompareFaceEx(const char16_t *first, const char16_t *second);
// Frees a template or an OCR text of the library; null is ignored.
VORLIX_EXPORT void VLReleaseString(char16_t *text);
// The library's own clean-up before it is unloaded.
VORLIX_EXPORT void VLFreeLibrary();
// Number of recognition devices; greater than 0 means OCR is ready.
VORLIX_EXPORT int VLGetDevCount();
// The recognised text of an image file, allocated by the library (give it back with
// VLReleaseString), or null when the file is no readable image.
VORLIX_EXPORT char16_t *VLGetOcrResult(const char16_t *path);
}

using VLInitFaceMgrFunction = unsigned char (*)();
using VLGetFaceTemplFromFileFunction = char16_t *(*)(const char16_t *path);
using VLCompareFaceExFunction = int (*)(const char16_t *first, const char16_t *second);
using VLReleaseStringFunction = void (*)(char16_t *text);
using VLFreeLibraryFunction = void (*)();
using VLGetDevCountFunction = int (*)();
using VLGetOcrResultFunction = char16_t *(*)(const char16_t *path);
