/*
 * Drives a service process through two files in one temporary directory: a JSON rig that describes
 * the cameras and a trace log that the queries read back. The constructor writes the rig and sets
 * the environment and the photo path, so it has to come before start(), and openPage() needs the
 * running service's address. The trace queries share no cached state; each one reads the log
 * again, so a later call can return more lines. The free functions build rig entries and check
 * what the page received.
 */
#include "camerarig.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTest>

namespace {

QJsonArray sizeList(const QList<QSize> &sizes)
{
    QJsonArray list;
    for (const QSize &size : sizes)
        list.append(QJsonArray{size.width(), size.height()});
    return list;
}

}  // namespace

QJsonObject resolutions(const QList<QSize> &mjpg, const QList<QSize> &yuy2)
{
    QJsonObject lists;
    // An empty list leaves its key out, so infraredCamera() yields an entry without "YUY2".
    if (!mjpg.isEmpty())
        lists.insert(QStringLiteral("MJPG"), sizeList(mjpg));
    if (!yuy2.isEmpty())
        lists.insert(QStringLiteral("YUY2"), sizeList(yuy2));
    return lists;
}

QJsonObject camera(const QString &name, int type, const QString &colour, const QJsonObject &resolutionLists)
{
    return {{"name", name}, {"type", type}, {"color", colour}, {"resolutions", resolutionLists}};
}

QJsonObject primaryCamera(const QString &name)
{
    return camera(name, 1, blue,
                  resolutions({{640, 480}, {2592, 1944}, {3264, 2448}, {1920, 1080}}, {{640, 480}, {1280, 720}}));
}

QJsonObject secondaryCamera(const QString &name)
{
    return camera(name, 2, green, resolutions({{2592, 1944}, {1920, 1080}, {1280, 960}, {640, 480}}, {{640, 480}}));
}

QJsonObject infraredCamera()
{
    return camera(QStringLiteral("USB视频设备 IR"), 3, QStringLiteral("#a0a0a0"),
                  resolutions({{1920, 1080}, {640, 480}}));
}

CameraRig::CameraRig(const QJsonArray &cameras, const QJsonObject &extra)
{
    write(cameras, extra);
    m_service.setEnvironment(QStringLiteral("QUORL_RIG"), m_dir.filePath(QStringLiteral("rig.json")));
    m_service.setEnvironment(QStringLiteral("QUORL_TRACE"), m_dir.filePath(QStringLiteral("trace.log")));
    QDir().mkpath(photoFolder());
    m_service.setIniValue(QStringLiteral("https/savePath"), photoFolder());
}

void CameraRig::write(const QJsonArray &cameras, const QJsonObject &extra)
{
    // Counted before the new file is in place. Counted afterwards, a quick reload could already be
    // in the number, and waitForRigLoaded() would wait for one more that never comes.
    m_rigLoadsBeforeWrite = rigLoads();
    QJsonObject rig = extra;
    // Inserted last, so the cameras given here replace a "cameras" key in the extra settings.
    rig.insert(QStringLiteral("cameras"), cameras);
    // Renamed over the old file, so the service never reads half a rig.
    QSaveFile file(m_dir.filePath(QStringLiteral("rig.json")));
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(rig).toJson());
    file.commit();
}

int CameraRig::rigLoads() const
{
    return traceLines().filter(QStringLiteral("rig: loaded")).size();
}

bool CameraRig::waitForRigLoaded()
{
    // Needs strictly more loads than before the last write: with two counted then, the third ends
    // the wait. Gives false after 5 seconds.
    return QTest::qWaitFor([this] { return rigLoads() > m_rigLoadsBeforeWrite; }, 5000);
}

QString CameraRig::photoFolder() const
{
    return m_dir.filePath(QStringLiteral("photos"));
}

bool CameraRig::start()
{
    return m_service.start();
}

// A clean exit also tells that the sanitizers found nothing during the run.
bool CameraRig::stop()
{
    // The exit code means something only after a normal exit, so the status is tested first.
    return m_service.stop() && m_service.exitStatus() == QProcess::NormalExit && m_service.exitCode() == 0;
}

std::unique_ptr<PageClient> CameraRig::openPage()
{
    auto page = std::make_unique<PageClient>();
    // A null page tells the caller that the connection failed.
    if (!page->connectTo(m_service.url()))
        return nullptr;
    for (const char *signal : {"sendPrintInfo", "send_priImgData", "send_subImgData", "send_priPhotoData"})
        page->connectSignal(QLatin1String(signal));
    return page;
}

QStringList CameraRig::traceLines() const
{
    QFile file(m_dir.filePath(QStringLiteral("trace.log")));
    // Without a log yet the result is empty, so the constructor's own write() counts 0 loads.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList CameraRig::traceErrors() const
{
    return traceLines().filter(QStringLiteral("ERROR"));
}

QStringList CameraRig::openedVideos() const
{
    // Captures the two numbers after the device: "QuorlDevice_CreateVideo(device#1, 2, 0," becomes
    // "2/0". The first may be negative.
    static const QRegularExpression createVideo(
        QStringLiteral("QuorlDevice_CreateVideo\\(device#\\d+, (-?\\d+), (\\d+),"));
    QStringList videos;
    for (const QString &line : traceLines()) {
        const QRegularExpressionMatch match = createVideo.match(line);
        if (match.hasMatch())
            videos.append(match.captured(1) + QLatin1Char('/') + match.captured(2));
    }
    return videos;
}

QStringList CameraRig::traceFrom(const QString &from) const
{
    const QStringList lines = traceLines();
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).contains(from))
            return lines.mid(i);
    }
    return {};
}

QStringList replies(const PageClient &page)
{
    return page.signalTexts(QStringLiteral("sendPrintInfo"));
}

QImage decodeImage(const QString &base64)
{
    // Data that is no JPEG gives a null image.
    return QImage::fromData(QByteArray::fromBase64(base64.toLatin1()), "JPG");
}

bool nearColour(QRgb pixel, const QString &rigColour)
{
    const QColor expected(rigColour);
    // Allowed per channel, both ways: for "#3050c8" red is 48, so 24 to 72 passes and 73 fails.
    const int tolerance = 24;
    return qAbs(qRed(pixel) - expected.red()) <= tolerance && qAbs(qGreen(pixel) - expected.green()) <= tolerance
           && qAbs(qBlue(pixel) - expected.blue()) <= tolerance;
}
