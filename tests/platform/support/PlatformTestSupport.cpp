#include "PlatformTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cstdlib>

namespace platformtest {

Bench::Bench()
{
    qputenv("QUORL_TRACE", path(QStringLiteral("trace.log")).toUtf8());
    qunsetenv("QUORL_RIG");
}

Bench::~Bench()
{
    qunsetenv("QUORL_TRACE");
    qunsetenv("QUORL_RIG");
}

void Bench::setRig(const QJsonObject &rig)
{
    const QString file = path(QStringLiteral("rig-%1.json").arg(++m_rigVersion));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(rig).toJson());
    out.close();
    qputenv("QUORL_RIG", file.toUtf8());
}

void Bench::rewriteRig(const QJsonObject &rig, Rewrite how)
{
    const QString target = QString::fromUtf8(qgetenv("QUORL_RIG"));
    QVERIFY(!target.isEmpty());
    const QString staging = how == Rewrite::Rename ? target + QStringLiteral(".new") : target;
    QFile out(staging);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(QJsonDocument(rig).toJson());
    out.close();
    if (how == Rewrite::Rename)
        QVERIFY(std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target).constData()) == 0);
}

QStringList Bench::traceLines() const
{
    QFile file(path(QStringLiteral("trace.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList Bench::traceMatching(const QString &pattern) const
{
    return traceLines().filter(QRegularExpression(pattern));
}

QJsonObject camera(const QString &name, int type, const QString &color, const QJsonObject &resolutions)
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("type"), type},
            {QStringLiteral("color"), color},
            {QStringLiteral("resolutions"), resolutions}};
}

QJsonObject resolutions(const QString &mediaType, const QList<QSize> &sizes)
{
    QJsonArray list;
    for (const QSize &size : sizes)
        list.append(QJsonArray{size.width(), size.height()});
    return {{mediaType, list}};
}

QImage imageFromBase64(const char16_t *text)
{
    if (!text)
        return {};
    return QImage::fromData(QByteArray::fromBase64(QString::fromUtf16(text).toLatin1()));
}

bool near(QRgb pixel, QRgb color, int tolerance)
{
    return std::abs(qRed(pixel) - qRed(color)) <= tolerance && std::abs(qGreen(pixel) - qGreen(color)) <= tolerance
           && std::abs(qBlue(pixel) - qBlue(color)) <= tolerance;
}

QRgb backgroundOf(const QImage &frame)
{
    return frame.pixel(frame.width() - 3, frame.height() - 3);
}

}  // namespace platformtest
