#pragma once

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QMetaType>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace platformtest {

// One test's rig and trace: a fresh folder, QUORL_RIG and QUORL_TRACE pointing into it.
class Bench
{
public:
    Bench();
    ~Bench();

    QString folder() const { return m_dir.path(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Writes the rig into a new file and points QUORL_RIG at it: in force at once.
    void setRig(const QJsonObject &rig);
    // Rewrites the file QUORL_RIG names, as a test does while a process runs: a new file renamed
    // over it, or the same file truncated and written again. Seen within about 100 ms.
    enum class Rewrite { Rename, InPlace };
    void rewriteRig(const QJsonObject &rig, Rewrite how);
    QStringList traceLines() const;
    // Trace lines matching the pattern.
    QStringList traceMatching(const QString &pattern) const;

private:
    QTemporaryDir m_dir;
    int m_rigVersion = 0;
};

QJsonObject camera(const QString &name, int type, const QString &color, const QJsonObject &resolutions);
QJsonObject resolutions(const QString &mediaType, const QList<QSize> &sizes);

// The image in the base64 text of a library, or a null image.
QImage imageFromBase64(const char16_t *text);
// True when every channel of the pixel is within tolerance of the colour.
bool near(QRgb pixel, QRgb color, int tolerance = 24);
// A background pixel of a test frame (bottom right, away from the band, mark and face).
QRgb backgroundOf(const QImage &frame);

}  // namespace platformtest

Q_DECLARE_METATYPE(platformtest::Bench::Rewrite)
