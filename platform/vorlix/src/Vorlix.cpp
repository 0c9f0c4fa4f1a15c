/*
 * Serves the face and OCR entry points from the rig's state, without comparing faces or
 * recognising text. A template is made from a hash of the image file's bytes, while the score, the
 * device count and the OCR text come straight from the rig's faceLibrary settings. Both functions
 * that return text hand it out through the shared TextTable, and VLReleaseString gives it back
 * there. Every entry point opens a trace::Call first.
 */
#include "Vorlix.h"

#include "quorl/rig/Rig.h"
#include "quorl/rig/TextTable.h"
#include "quorl/rig/Trace.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QImageReader>

namespace {

namespace rig = quorl::rig;
namespace trace = quorl::rig::trace;

// Paths may come with either separator.
QString localPath(const char16_t *path)
{
    return path ? QString::fromUtf16(path).replace(QLatin1Char('\\'), QLatin1Char('/')) : QString();
}

// The file's bytes when they decode to an image; empty otherwise.
QByteArray imageBytes(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Decoding is only a test; the raw file bytes are returned, so the same picture saved in
    // another format gives another template.
    return QImage::fromData(bytes).isNull() ? QByteArray() : bytes;
}

std::string describe(const char16_t *text)
{
    return rig::TextTable::instance().describe(text);
}

}  // namespace

extern "C" unsigned char VLInitFaceMgr()
{
    trace::Call call("VLInitFaceMgr", {});
    return static_cast<unsigned char>(call.answer(rig::currentRig()->fails("VLInitFaceMgr") ? 0 : 1));
}

// A template is a text standing for the face: it tells images apart but carries no picture.
extern "C" char16_t *VLGetFaceTemplFromFile(const char16_t *path)
{
    trace::Call call("VLGetFaceTemplFromFile", {trace::quoted(path)});
    const QByteArray bytes = imageBytes(localPath(path));
    // The caller sees the same null for an unreadable image and for a forced failure.
    if (bytes.isEmpty() || rig::currentRig()->fails("VLGetFaceTemplFromFile")) {
        call.result("null");
        return nullptr;
    }
    // The hex digest has 40 characters, so a template has 8 + 40 = 48. Equal file bytes give equal
    // templates.
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
    char16_t *templ = rig::TextTable::instance().give(QStringLiteral("VLFACE1:") + QString::fromLatin1(digest),
                                                      "VLGetFaceTemplFromFile");
    call.result(describe(templ));
    return templ;
}

extern "C" int VLCompareFaceEx(const char16_t *first, const char16_t *second)
{
    trace::Call call("VLCompareFaceEx", {describe(first), describe(second)});
    if (!first || !second)
        return call.answer(0);
    // The templates' contents play no part: two different faces get the same configured score as
    // two equal ones.
    return call.answer(rig::currentRig()->faceLibrary.score);
}

extern "C" void VLReleaseString(char16_t *text)
{
    trace::Call call("VLReleaseString", {describe(text)});
    rig::TextTable::instance().destroy(text, "VLReleaseString");
}

extern "C" void VLFreeLibrary()
{
    // Only traced: texts that are still handed out are not freed here.
    trace::Call call("VLFreeLibrary", {});
}

extern "C" int VLGetDevCount()
{
    trace::Call call("VLGetDevCount", {});
    return call.answer(rig::currentRig()->faceLibrary.ocrDevices);
}

// The recognised text may be personal: the trace shows its length only.
extern "C" char16_t *VLGetOcrResult(const char16_t *path)
{
    trace::Call call("VLGetOcrResult", {trace::quoted(path)});
    // Held for the whole call, so that the failure check, the text and its traced length come from
    // the same state.
    const std::shared_ptr<const rig::RigState> state = rig::currentRig();
    if (imageBytes(localPath(path)).isEmpty() || state->fails("VLGetOcrResult")) {
        call.result("null");
        return nullptr;
    }
    char16_t *text = rig::TextTable::instance().give(state->faceLibrary.ocrText, "VLGetOcrResult");
    call.result(describe(text) + " " + trace::textLength(state->faceLibrary.ocrText.toUtf8()));
    return text;
}
