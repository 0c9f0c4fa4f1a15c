// Video capture of the camera library: the recording is a real AVI file that exists and grows while
// it runs and is complete after the stop; its refusals and failure switches.
#include "CameraFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QtEndian>

using platformtest::backgroundOf;
using platformtest::near;

namespace {

// The recorder writes on its own thread; a loaded test machine can hold it back for seconds.
constexpr int kRecorderTimeoutMs = 30000;

// QString::utf16() hands out ushort, while the library's calls take char16_t, hence the cast. The
// pointer belongs to the QString: a temporary such as utf16(bench().path(...)) lasts until the end
// of the full call it is written in, so pass the result on directly and do not store it.
const char16_t *utf16(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

// What a reader of the AVI file finds. A chunk cut off at the end (a file still being written) ends
// the walk.
struct AviFile
{
    bool riff = false;
    quint32 riffSize = 0;
    // The count of bytes read with the rest of this snapshot, so it can be compared with riffSize
    // even while the recorder goes on writing.
    qint64 fileSize = 0;
    quint32 flags = 0;
    quint32 totalFrames = 0;
    quint32 streams = 0;
    QSize size;
    QByteArray videoHandler;
    quint32 videoRate = 0;
    quint32 videoLength = 0;
    bool audio = false;
    quint32 audioLength = 0;
    QList<QByteArray> frames;
    int audioChunks = 0;
    // Stays -1 until an idx1 chunk is met, which tells a file without an index from one whose
    // index is empty (0).
    int indexEntries = -1;
};

// Reads past the end give 0 instead of touching memory outside the array, so a header cut short
// yields zero fields.
quint32 u32(const QByteArray &bytes, qint64 at)
{
    return at + 4 <= bytes.size() ? qFromLittleEndian<quint32>(bytes.constData() + at) : 0;
}

// Steps over the chunks between begin and end and fills avi from those it knows; others are
// skipped by their size. The parent is the type of the enclosing list, which lets frame chunks
// count only inside movi.
void walk(const QByteArray &bytes, qint64 begin, qint64 end, AviFile &avi, const QByteArray &parent)
{
    // A chunk needs its 8 header bytes, a four-letter id and a little-endian size, before anything
    // can be read from it.
    for (qint64 at = begin; at + 8 <= end;) {
        const QByteArray id = bytes.mid(at, 4);
        const qint64 size = u32(bytes, at + 4);
        const qint64 data = at + 8;
        // This holds for lists too: a movi list that claims more bytes than the file has is left
        // out whole, with the frames in it. Polling a running recording therefore sees frames only
        // when the list sizes on disk already fit the data.
        if (data + size > end)
            return;
        if (id == "LIST") {
            // A list's data starts with its own four-letter type, so its children begin 4 bytes
            // later and the type is handed down as their parent.
            walk(bytes, data + 4, data + size, avi, bytes.mid(data, 4));
        } else if (id == "avih") {
            // Offsets into the AVI main header: flags at 12, total frames at 16, streams at 24,
            // width and height at 32 and 36.
            avi.flags = u32(bytes, data + 12);
            avi.totalFrames = u32(bytes, data + 16);
            avi.streams = u32(bytes, data + 24);
            avi.size = QSize(int(u32(bytes, data + 32)), int(u32(bytes, data + 36)));
        } else if (id == "strh" && bytes.mid(data, 4) == "vids") {
            // Offsets into the stream header after its type: handler at 4, rate at 24, length at
            // 32. The scale at 20 is not read, so the rate equals frames per second only for a
            // scale of 1.
            avi.videoHandler = bytes.mid(data + 4, 4);
            avi.videoRate = u32(bytes, data + 24);
            avi.videoLength = u32(bytes, data + 32);
        } else if (id == "strh" && bytes.mid(data, 4) == "auds") {
            avi.audio = true;
            avi.audioLength = u32(bytes, data + 32);
        } else if (id == "00dc" && parent == "movi") {
            // The digits are the stream number: 00 is the video stream here and 01 the sound, so
            // the recorder has to write its streams in that order.
            avi.frames.append(bytes.mid(data, size));
        } else if (id == "01wb" && parent == "movi") {
            ++avi.audioChunks;
        } else if (id == "idx1") {
            // An index entry takes 16 bytes: 3 frames with 3 sound chunks make 96 bytes, or 6
            // entries.
            avi.indexEntries = int(size / 16);
        }
        // RIFF chunks start at even offsets, so odd data is followed by a pad byte its size does
        // not count: 5 bytes of data move the walk on by 6.
        at = data + size + (size % 2);
    }
}

// Takes a fresh snapshot at each call. A file that is missing or cannot be opened gives the
// default AviFile with no frames, so the tests can poll it before the recorder has created
// anything.
AviFile readAvi(const QString &path)
{
    QFile file(path);
    AviFile avi;
    if (!file.open(QIODevice::ReadOnly))
        return avi;
    const QByteArray bytes = file.readAll();
    avi.fileSize = bytes.size();
    avi.riff = bytes.startsWith("RIFF") && bytes.mid(8, 4) == "AVI ";
    avi.riffSize = u32(bytes, 4);
    // The first chunk comes after 12 bytes: the RIFF id, its size and the form type.
    if (avi.riff)
        walk(bytes, 12, bytes.size(), avi, "RIFF");
    return avi;
}

// Owns a capture for the length of a test. QCOMPARE and QVERIFY return from the test when they
// fail, and the destructor still ends the recording then. Declare it after the OpenCamera it
// records, so that it is destroyed before the camera.
struct Recording
{
    Recording()
        : capture(QuorlGlobal_CreatVideoCap())
    {
    }
    ~Recording() { QuorlGlobal_DestroyVideoCap(capture); }
    // A copy would destroy the same handle a second time.
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;

    QuorlVideoCap capture;
};

}  // namespace

class QuorlDllCaptureTest : public CameraTestCase
{
    Q_OBJECT

private slots:
    void recordingGrowsAndIsAValidAvi_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("resolution");
        // -1 records without sound; 0 and up pick a device.
        QTest::addColumn<int>("audioDevice");
        QTest::addColumn<int>("fps");
        QTest::addColumn<QSize>("size");
        // The background colour expected in the recorded picture of the chosen camera.
        QTest::addColumn<QRgb>("color");
        QTest::newRow("primary, no audio") << 0 << 3 << -1 << 8 << QSize(640, 480) << qRgb(0x30, 0x50, 0xc8);
        QTest::newRow("secondary, audio, scaled") << 1 << 2 << 0 << 10 << QSize(320, 240) << qRgb(0x30, 0xa0, 0x50);
    }

    // Reads the file twice: once during the recording, to see that it is already an AVI and still
    // growing, and once after the stop, to check that headers, chunks and index agree with each
    // other.
    void recordingGrowsAndIsAValidAvi()
    {
        QFETCH(int, index);
        QFETCH(int, resolution);
        QFETCH(int, audioDevice);
        QFETCH(int, fps);
        QFETCH(QSize, size);
        QFETCH(QRgb, color);
        OpenCamera open(index, QUORL_SUBTYPE_MJPG, resolution);
        Recording recording;
        const QString path = bench().path(QStringLiteral("record.avi"));
        // The order is fixed: prepare with path, sound, rate and size, then add a source, then
        // start. captureRefusesWhatItCannotDo shows the start refused when a step is left out.
        QCOMPARE(QuorlGlobal_VideoCapPreCap(recording.capture, utf16(path), audioDevice, fps, 1, size.width(),
                                            size.height(), 1),
                 1);
        QCOMPARE(QuorlGlobal_VideoCapAddVideoSrc(recording.capture, open.video), 1);
        QCOMPARE(QuorlGlobal_VideoCapStart(recording.capture), 1);

        // The recorder runs on its own thread, so the first frame is waited for by reading the
        // file again until it shows one.
        QTRY_VERIFY_WITH_TIMEOUT(readAvi(path).frames.size() >= 1, kRecorderTimeoutMs);
        const AviFile running = readAvi(path);
        QVERIFY(running.riff);
        QVERIFY(running.totalFrames >= 1);
        // Compared with the size of the snapshot, not with a size taken now, so growth since that
        // reading counts as well.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > running.fileSize, kRecorderTimeoutMs);

        QCOMPARE(QuorlGlobal_VideoCapStop(recording.capture), 1);
        const AviFile avi = readAvi(path);
        // The RIFF size leaves out the id and the size field itself, 8 bytes together.
        QCOMPARE(qint64(avi.riffSize), avi.fileSize - 8);
        // 0x10 is the AVI flag for a file that has an index.
        QVERIFY(avi.flags & 0x10);
        QVERIFY(avi.frames.size() >= 2);
        // The main header, the video stream header and the chunks really present each give a frame
        // count, and all three must match.
        QCOMPARE(int(avi.totalFrames), avi.frames.size());
        QCOMPARE(int(avi.videoLength), avi.frames.size());
        QCOMPARE(avi.videoHandler, QByteArray("MJPG"));
        QCOMPARE(int(avi.videoRate), fps);
        QCOMPARE(avi.size, size);
        QCOMPARE(avi.audio, audioDevice >= 0);
        QCOMPARE(int(avi.streams), audioDevice >= 0 ? 2 : 1);
        // Sound is written as one chunk for each frame.
        QCOMPARE(avi.audioChunks, audioDevice >= 0 ? avi.frames.size() : 0);
        if (audioDevice >= 0)
            QCOMPARE(int(avi.audioLength), avi.frames.size() * 8000 / fps);
        QCOMPARE(avi.indexEntries, avi.frames.size() + avi.audioChunks);
        const QImage first = QImage::fromData(avi.frames.first(), "JPG");
        QCOMPARE(first.size(), size);
        // JPEG is lossy, so the colour is compared with a tolerance.
        QVERIFY(near(backgroundOf(first), color));
        const qint64 finished = avi.fileSize;
        // Stopping again succeeds and must leave the finished file as it is.
        QCOMPARE(QuorlGlobal_VideoCapStop(recording.capture), 1);
        QCOMPARE(QFileInfo(path).size(), finished);
    }

    // The first source fills the frame and the second, 400 by 300, lies over its top left. The
    // point 1600, 900 is outside the small one and shows the primary camera; 350, 250 is inside it
    // and shows the secondary.
    void twoSourcesShareTheFrame()
    {
        OpenCamera primary(0, QUORL_SUBTYPE_MJPG, 3);
        OpenCamera secondary(1, QUORL_SUBTYPE_MJPG, 2);
        Recording recording;
        const QString path = bench().path(QStringLiteral("double.avi"));
        QCOMPARE(QuorlGlobal_VideoCapPreCap(recording.capture, utf16(path), -1, 15, 1, 1920, 1080, 1), 1);
        QCOMPARE(QuorlGlobal_VideoCapAddVideoSrcEx(recording.capture, primary.video, 1, 1, 1920, 1080, 0, 255), 1);
        QCOMPARE(QuorlGlobal_VideoCapAddVideoSrcEx(recording.capture, secondary.video, 1, 1, 400, 300, 0, 255), 1);
        QCOMPARE(QuorlGlobal_VideoCapStart(recording.capture), 1);
        QTRY_VERIFY_WITH_TIMEOUT(readAvi(path).frames.size() >= 1, kRecorderTimeoutMs);
        QCOMPARE(QuorlGlobal_VideoCapStop(recording.capture), 1);
        const QImage frame = QImage::fromData(readAvi(path).frames.first(), "JPG");
        QCOMPARE(frame.size(), QSize(1920, 1080));
        QVERIFY(near(frame.pixel(1600, 900), qRgb(0x30, 0x50, 0xc8)));
        QVERIFY(near(frame.pixel(350, 250), qRgb(0x30, 0xa0, 0x50)));
    }

    void audioDevicesComeFromTheRig()
    {
        bench().setRig({{QStringLiteral("audioDevices"), 3}});
        QCOMPARE(QuorlGlobal_VideoCapGetAudioDevNum(), 3);
        Recording recording;
        const QString path = bench().path(QStringLiteral("audio.avi"));
        // With three devices, index 2 is the last that exists and 3 is refused. Preparing the same
        // capture again is accepted as long as it has not started.
        QCOMPARE(QuorlGlobal_VideoCapPreCap(recording.capture, utf16(path), 2, 8, 1, 64, 48, 1), 1);
        QCOMPARE(QuorlGlobal_VideoCapPreCap(recording.capture, utf16(path), 3, 8, 1, 64, 48, 1), 0);
        bench().setRig({{QStringLiteral("audioDevices"), 0}});
        QCOMPARE(QuorlGlobal_VideoCapGetAudioDevNum(), 0);
        QCOMPARE(QuorlGlobal_VideoCapPreCap(recording.capture, utf16(path), 0, 8, 1, 64, 48, 1), 0);
        // No sound is still possible on a machine without audio devices.
        QCOMPARE(QuorlGlobal_VideoCapPreCap(recording.capture, utf16(path), -1, 8, 1, 64, 48, 1), 1);
    }

    // Takes one capture through its states and tries in each the calls that do not fit. The order
    // of the lines matters, since each accepted call changes what is refused next.
    void captureRefusesWhatItCannotDo()
    {
        OpenCamera open(2, QUORL_SUBTYPE_MJPG, 0);
        Recording recording;
        const QString path = bench().path(QStringLiteral("refused.avi"));
        // Stopping a capture that never started counts as success.
        QCOMPARE(QuorlGlobal_VideoCapStop(recording.capture), 1);
        QCOMPARE(QuorlGlobal_VideoCapStart(recording.capture), 0);
        // The folder "no" does not exist, so the file cannot be created there.
        QCOMPARE(QuorlGlobal_VideoCapPreCap(recording.capture, utf16(bench().path(QStringLiteral("no/x.avi"))), -1, 8,
                                            1, 64, 48, 1),
                 0);
        QCOMPARE(QuorlGlobal_VideoCapPreCap(recording.capture, utf16(path), -1, 0, 1, 64, 48, 1), 0);
        QCOMPARE(QuorlGlobal_VideoCapPreCap(recording.capture, utf16(path), -1, 8, 1, 64, 48, 1), 1);
        // Prepared, but without a source.
        QCOMPARE(QuorlGlobal_VideoCapStart(recording.capture), 0);
        QCOMPARE(QuorlGlobal_VideoCapAddVideoSrcEx(recording.capture, open.video, 1, 1, 0, 48, 0, 255), 0);
        QCOMPARE(QuorlGlobal_VideoCapAddVideoSrc(recording.capture, open.video), 1);
        QCOMPARE(QuorlGlobal_VideoCapStart(recording.capture), 1);
        // From here to the stop the recording runs, and a second start, a new preparation and a
        // further source are each refused.
        QCOMPARE(QuorlGlobal_VideoCapStart(recording.capture), 0);
        QCOMPARE(QuorlGlobal_VideoCapPreCap(recording.capture, utf16(path), -1, 8, 1, 64, 48, 1), 0);
        QCOMPARE(QuorlGlobal_VideoCapAddVideoSrc(recording.capture, open.video), 0);
        QCOMPARE(QuorlGlobal_VideoCapStop(recording.capture), 1);
        // The stop comes without waiting for a frame, so the index may be empty; what counts is
        // that it was written despite the refused calls.
        QVERIFY(readAvi(path).indexEntries >= 0);
    }

    void failureSwitchesFailTheirStep_data()
    {
        QTest::addColumn<QString>("function");
        // Chooses the call that adds the source, so that the switch of the placed variant meets
        // its own function.
        QTest::addColumn<bool>("extended");
        QTest::newRow("create") << "QuorlGlobal_CreatVideoCap" << false;
        QTest::newRow("prepare") << "QuorlGlobal_VideoCapPreCap" << false;
        QTest::newRow("source") << "QuorlGlobal_VideoCapAddVideoSrc" << false;
        QTest::newRow("placed source") << "QuorlGlobal_VideoCapAddVideoSrcEx" << true;
        QTest::newRow("start") << "QuorlGlobal_VideoCapStart" << false;
        QTest::newRow("stop") << "QuorlGlobal_VideoCapStop" << false;
    }

    // The switch fails its own step; the steps before it work. A stop that failed leaves the
    // recording running until a later stop works.
    void failureSwitchesFailTheirStep()
    {
        QFETCH(QString, function);
        QFETCH(bool, extended);
        // The switches of the two source functions take a list of camera indexes, here camera 2,
        // the one opened below; the others are simply true.
        const bool perCamera = function.contains(QLatin1String("Src"));
        bench().setRig({{QStringLiteral("fail"),
                         QJsonObject{{function, perCamera ? QJsonValue(QJsonArray{2}) : QJsonValue(true)}}}});
        OpenCamera open(2, QUORL_SUBTYPE_MJPG, 0);
        Recording recording;
        const QString path = bench().path(QStringLiteral("switch.avi"));
        // Each step compares its result with whether this row's switch names it, and a step that
        // failed as expected ends the test, since the later ones depend on it.
        QCOMPARE(recording.capture != nullptr, function != QLatin1String("QuorlGlobal_CreatVideoCap"));
        if (!recording.capture)
            return;
        const bool prepared = QuorlGlobal_VideoCapPreCap(recording.capture, utf16(path), -1, 8, 1, 64, 48, 1) != 0;
        QCOMPARE(prepared, function != QLatin1String("QuorlGlobal_VideoCapPreCap"));
        if (!prepared)
            return;
        const bool added = extended
                               ? QuorlGlobal_VideoCapAddVideoSrcEx(recording.capture, open.video, 0, 0, 64, 48, 0, 255)
                               : QuorlGlobal_VideoCapAddVideoSrc(recording.capture, open.video);
        QCOMPARE(added, !perCamera);
        if (!added)
            return;
        const bool started = QuorlGlobal_VideoCapStart(recording.capture) != 0;
        QCOMPARE(started, function != QLatin1String("QuorlGlobal_VideoCapStart"));
        if (!started)
            return;
        const bool stopped = QuorlGlobal_VideoCapStop(recording.capture) != 0;
        QCOMPARE(stopped, function != QLatin1String("QuorlGlobal_VideoCapStop"));
        if (!stopped) {
            // The size is taken after the failed stop, so growth beyond it proves that the
            // recorder is still at work. Clearing the rig removes the switch and the next stop
            // succeeds.
            const qint64 before = QFileInfo(path).size();
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > before, kRecorderTimeoutMs);
            bench().setRig({});
            QCOMPARE(QuorlGlobal_VideoCapStop(recording.capture), 1);
        }
        QVERIFY(readAvi(path).indexEntries >= 0);
    }

    // Destroying without a stop has to write the index and the final sizes just as a stop does.
    void destroyingARunningCaptureFinishesTheFile()
    {
        OpenCamera open(2, QUORL_SUBTYPE_MJPG, 0);
        // A bare handle instead of a Recording, because the test destroys it itself and a
        // destructor would do so again.
        QuorlVideoCap capture = QuorlGlobal_CreatVideoCap();
        const QString path = bench().path(QStringLiteral("destroyed.avi"));
        QCOMPARE(QuorlGlobal_VideoCapPreCap(capture, utf16(path), 0, 8, 1, 64, 48, 1), 1);
        QCOMPARE(QuorlGlobal_VideoCapAddVideoSrc(capture, open.video), 1);
        QCOMPARE(QuorlGlobal_VideoCapStart(capture), 1);
        QTRY_VERIFY_WITH_TIMEOUT(readAvi(path).frames.size() >= 1, kRecorderTimeoutMs);
        QCOMPARE(QuorlGlobal_DestroyVideoCap(capture), 1);
        const AviFile avi = readAvi(path);
        // At least one frame was seen before the destruction, so an empty index would be wrong
        // here.
        QVERIFY(avi.indexEntries > 0);
        QCOMPARE(qint64(avi.riffSize), avi.fileSize - 8);
    }

    // A source released during the recording does not end it: frames keep coming, and they are
    // black.
    void releasedSourceRecordsBlack()
    {
        OpenCamera open(2, QUORL_SUBTYPE_MJPG, 0);
        Recording recording;
        const QString path = bench().path(QStringLiteral("released.avi"));
        QCOMPARE(QuorlGlobal_VideoCapPreCap(recording.capture, utf16(path), -1, 20, 1, 64, 48, 1), 1);
        QCOMPARE(QuorlGlobal_VideoCapAddVideoSrc(recording.capture, open.video), 1);
        QCOMPARE(QuorlGlobal_VideoCapStart(recording.capture), 1);
        QTRY_VERIFY_WITH_TIMEOUT(readAvi(path).frames.size() >= 1, kRecorderTimeoutMs);
        QCOMPARE(QuorlVideo_Release(open.video), 1);
        // The handle is gone, so the OpenCamera must not keep it for its own clean-up.
        open.video = nullptr;
        const int framesAtRelease = readAvi(path).frames.size();
        // Three more frames put the last one well after the release, even if one was being written
        // at that moment.
        QTRY_VERIFY_WITH_TIMEOUT(readAvi(path).frames.size() >= framesAtRelease + 3, kRecorderTimeoutMs);
        QCOMPARE(QuorlGlobal_VideoCapStop(recording.capture), 1);
        const AviFile avi = readAvi(path);
        QVERIFY(near(backgroundOf(QImage::fromData(avi.frames.first(), "JPG")), qRgb(0xa0, 0xa0, 0xa0)));
        QVERIFY(near(backgroundOf(QImage::fromData(avi.frames.last(), "JPG")), qRgb(0, 0, 0)));
    }
};

QTEST_GUILESS_MAIN(QuorlDllCaptureTest)
#include "tst_quorldll_capture.moc"
