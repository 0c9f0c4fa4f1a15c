/* PDF library: our stand-in, composing real PDF files.
 *
 * The library keeps ONE list of image files for the whole process: AddFile appends to it,
 * CreatePDF writes the listed images as one PDF (one page per image), ClearFile empties it.
 * Paths are NUL-terminated 8-bit text (UTF-8 here); either separator is accepted.
 * Results: nonzero for success, 0 for failure.
 */
#ifndef PDF_QUIRE_H
#define PDF_QUIRE_H

#define PDF_QUIRE_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Appends one image file to the list; 0 for a null or empty path. */
PDF_QUIRE_API int AddFile(const char *path);
/* Writes the listed images as one PDF at path, replacing any file there. 0 when the list is empty,
 * no listed image can be read, or the file cannot be written; no partial file is left behind. */
PDF_QUIRE_API int CreatePDF(const char *path);
/* Empties the list. */
PDF_QUIRE_API int ClearFile(void);

#ifdef __cplusplus
}
#endif

#endif
