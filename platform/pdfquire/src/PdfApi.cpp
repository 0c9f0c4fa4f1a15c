// The library's three calls over its one process-wide image list.
#include "PdfComposer.h"
#include "PdfQuire.h"

#include "quorl/rig/Rig.h"
#include "quorl/rig/Trace.h"

#include <QString>
#include <QStringList>

#include <mutex>

using quorl::rig::trace::Call;
using quorl::rig::trace::number;
using quorl::rig::trace::quoted;

namespace {

struct ImageList
{
    std::mutex mutex;
    QStringList paths;
};

ImageList &imageList()
{
    static ImageList list;
    return list;
}

QString localPath(const char *path)
{
    // "scans\1.jpg" becomes "scans/1.jpg", so a backslash cannot be part of a file name here.
    return QString::fromUtf8(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

}  // namespace

PDF_QUIRE_API int AddFile(const char *path)
{
    const QString local = path ? localPath(path) : QString();
    Call call("AddFile", {path ? quoted(local) : "null"});
    // A null path and an empty one both arrive here as an empty string. Whether the file exists is
    // not checked: an unreadable one is accepted and later gets no page.
    if (local.isEmpty())
        return call.answer(0);
    ImageList &list = imageList();
    const std::lock_guard<std::mutex> lock(list.mutex);
    list.paths.append(local);
    return call.answer(1);
}

PDF_QUIRE_API int CreatePDF(const char *path)
{
    const QString local = path ? localPath(path) : QString();
    ImageList &list = imageList();
    QStringList images;
    {
        // The list is copied so that the lock is not held while the PDF is composed, and files
        // added or cleared meanwhile do not change this PDF. The list itself stays filled: without
        // ClearFile, the next PDF starts with the same pages.
        const std::lock_guard<std::mutex> lock(list.mutex);
        images = list.paths;
    }
    Call call("CreatePDF", {path ? quoted(local) : "null", number(images.size()) + " images"});
    if (local.isEmpty() || images.isEmpty() || quorl::rig::currentRig()->fails(call.function()))
        return call.answer(0);
    return call.answer(quorl::pdf::composePdf(images, local) ? 1 : 0);
}

PDF_QUIRE_API int ClearFile(void)
{
    Call call("ClearFile", {});
    ImageList &list = imageList();
    const std::lock_guard<std::mutex> lock(list.mutex);
    list.paths.clear();
    return call.answer(1);
}
