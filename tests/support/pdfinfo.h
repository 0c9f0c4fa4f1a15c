#pragma once

#include <QString>

// The page count of a PDF file as poppler's pdfinfo reads it; -1 when pdfinfo cannot read the file.
int pdfPageCount(const QString &path);

// The text of a PDF file as poppler's pdftotext extracts it; a null text when pdftotext cannot read the file.
QString pdfText(const QString &path);
