#pragma once

#include "PlatformTestSupport.h"
#include "quorlDll.h"

#include <QImage>
#include <QObject>
#include <QTest>

#include <memory>

// Each test runs on its own rig and trace with the library initialised, and ends with the library
// shut down and no error line in the trace unless the test expects some.
class CameraTestCase : public QObject
{
    Q_OBJECT

protected:
    platformtest::Bench &bench() { return *m_bench; }
    void expectErrorLines() { m_expectErrors = true; }

private slots:
    void init()
    {
        m_expectErrors = false;
        m_bench = std::make_unique<platformtest::Bench>();
        QCOMPARE(QuorlGlobal_InitDevs(0, nullptr), 1);
    }

    void cleanup()
    {
        QuorlGlobal_DeinitFaceDetect();
        QuorlGlobal_DeinitDevs();
        if (!m_expectErrors)
            QCOMPARE(m_bench->traceMatching(QStringLiteral("ERROR")), QStringList());
        m_bench.reset();
    }

private:
    std::unique_ptr<platformtest::Bench> m_bench;
    bool m_expectErrors = false;
};

// A camera opened with one video; released at the end of the scope.
struct OpenCamera
{
    OpenCamera(int index, int subtype, int resolution)
        : device(QuorlGlobal_CreateDevice(QUORL_DEVICE_CLASS_VIDEO, index))
        , video(device ? QuorlDevice_CreateVideo(device, resolution, subtype, nullptr, nullptr, 0, nullptr, 0, 2)
                       : nullptr)
    {
    }
    ~OpenCamera()
    {
        QuorlVideo_Release(video);
        QuorlDevice_Release(device);
    }
    OpenCamera(const OpenCamera &) = delete;
    OpenCamera &operator=(const OpenCamera &) = delete;

    // The current frame, encoded and decoded again (PNG keeps every pixel).
    QImage grab(int format = QUORL_IMAGE_FORMAT_PNG, int flags = 0) const
    {
        QuorlImage image = QuorlVideo_CreateImage(video, 0, nullptr);
        char16_t *text = QuorlImage_GetBase64(image, format, flags);
        const QImage frame = platformtest::imageFromBase64(text);
        QuorlGlobal_DestroyString(text);
        QuorlImage_Release(image);
        return frame;
    }

    QuorlDevice device;
    QuorlVideo video;
};
