// Handle and text accounting of the camera library: misuse becomes an error line in the trace,
// never a crash; leaks are reported at shut-down and at exit; the trace keeps personal data out and
// stays whole while threads call at once.
#include "CameraFixture.h"
#include "processmemory.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QProcess>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using platformtest::camera;
using platformtest::resolutions;

namespace {

using Misuse = std::function<void()>;

}  // namespace

// QTest keeps row data in QVariants, so the function type has to be known to the meta-type system
// before addColumn and QFETCH can carry it. The macro specialises a template and therefore stands
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Misuse)

class QuorlDllAccountingTest : public CameraTestCase
{
    Q_OBJECT

private slots:
    // Each row holds a piece of misuse and a regular expression for the error line it must cause.
    // The function is stored here but runs later, inside the test, when the library is
    // initialised. A failing QCOMPARE inside a lambda leaves just that lambda, yet the test is
    // still marked as failed. Everything else a row creates must be released properly, because one
    // error line is all the test allows.
    void misuseIsReportedNotFollowed_data()
    {
        QTest::addColumn<Misuse>("misuse");
        QTest::addColumn<QString>("line");
        QTest::newRow("image released twice") << Misuse([] {
            OpenCamera open(2, QUORL_SUBTYPE_MJPG, 0);
            QuorlImage image = QuorlVideo_CreateImage(open.video, 0, nullptr);
            QCOMPARE(QuorlImage_Release(image), 1);
            QCOMPARE(QuorlImage_Release(image), 0);
        }) << "ERROR double release: QuorlImage_Release image#\\d+$";
        // Device and video are handled by hand here: OpenCamera would release the video again at
        // the end of its scope and add a second error line.
        QTest::newRow("video used after release") << Misuse([] {
            QuorlDevice device = QuorlGlobal_CreateDevice(QUORL_DEVICE_CLASS_VIDEO, 2);
            QuorlVideo video =
                QuorlDevice_CreateVideo(device, 0, QUORL_SUBTYPE_MJPG, nullptr, nullptr, 0, nullptr, 0, 2);
            QCOMPARE(QuorlVideo_Release(video), 1);
            QVERIFY(!QuorlVideo_CreateImage(video, 0, nullptr));
            QCOMPARE(QuorlDevice_Release(device), 1);
        }) << "ERROR use after release: QuorlVideo_CreateImage video#\\d+$";
        // The refused release must leave the view alive, which the correct release after it proves
        // by answering 1.
        QTest::newRow("handle of another kind") << Misuse([] {
            QuorlView view = QuorlGlobal_CreateView(1, 0, 0);
            QCOMPARE(QuorlVideo_Release(reinterpret_cast<QuorlVideo>(view)), 0);
            QCOMPARE(QuorlView_Release(view), 1);
        }) << "ERROR wrong handle kind: QuorlVideo_Release view#\\d+$";
        // The number is made up rather than returned by the library, and the trace must show it in
        // hexadecimal, since there is no kind or serial number to print.
        QTest::newRow("handle never given")
            << Misuse([] { QCOMPARE(QuorlImage_Release(reinterpret_cast<QuorlImage>(uintptr_t(0x7fff0000))), 0); })
            << "ERROR unknown handle: QuorlImage_Release unknown#0x7fff0000$";
        QTest::newRow("null where a handle is required") << Misuse([] { QCOMPARE(QuorlVideo_GetWidth(nullptr), 0); })
                                                         << "ERROR null handle: QuorlVideo_GetWidth null$";
        QTest::newRow("text given back twice") << Misuse([] {
            OpenCamera open(2, QUORL_SUBTYPE_MJPG, 0);
            QuorlImage image = QuorlVideo_CreateImage(open.video, 0, nullptr);
            char16_t *text = QuorlImage_GetBase64(image, QUORL_IMAGE_FORMAT_JPEG, 0);
            QCOMPARE(QuorlGlobal_DestroyString(text), 1);
            QCOMPARE(QuorlGlobal_DestroyString(text), 0);
            QuorlImage_Release(image);
        }) << "ERROR double release: QuorlGlobal_DestroyString text#\\d+$";
        // A friendly name belongs to the library. The name is fetched again afterwards to show
        // that the refused call did not free or damage it.
        QTest::newRow("library text given back") << Misuse([] {
            const char16_t *name = QuorlGlobal_GetFriendlyName(QUORL_DEVICE_CLASS_VIDEO, 0);
            QCOMPARE(QuorlGlobal_DestroyString(const_cast<char16_t *>(name)), 0);
            QCOMPARE(QString::fromUtf16(QuorlGlobal_GetFriendlyName(QUORL_DEVICE_CLASS_VIDEO, 0)),
                     QStringLiteral("USB视频设备 A"));
        }) << "ERROR not the caller's text: QuorlGlobal_DestroyString library text$";
        // The array lives on the test's own stack, so the library must recognise that it never
        // gave this pointer out before it tries to free anything.
        QTest::newRow("text never given") << Misuse([] {
            char16_t own[] = u"mine";
            QCOMPARE(QuorlGlobal_DestroyString(own), 0);
        }) << "ERROR unknown text: QuorlGlobal_DestroyString unknown#0x[0-9a-f]+$";
    }

    void misuseIsReportedNotFollowed()
    {
        QFETCH(Misuse, misuse);
        QFETCH(QString, line);
        // Without this, cleanup() would fail the test for the very line it provokes.
        expectErrorLines();
        misuse();
        // The first check wants the expected line exactly once; the second shows that the misuse
        // caused no further error of another sort.
        QCOMPARE(bench().traceMatching(line).size(), 1);
        QCOMPARE(bench().traceMatching(QStringLiteral("ERROR")).size(), 1);
    }

    // A large file's base64 text given back leaves the process's memory at once, and giving it back
    // a second time is still recognised.
    void largeTextGivenBackLeavesMemoryButStaysKnown()
    {
        expectErrorLines();
        constexpr int fileBytes = 24 * 1024 * 1024;
        const QString path = bench().path(QStringLiteral("large.bin"));
        writeFile(path, QByteArray(fileBytes, 'q'));
        QuorlMemory memory = QuorlGlobal_CreateMemoryFromFile(reinterpret_cast<const char16_t *>(path.utf16()));
        QVERIFY(memory);
        char16_t *text = QuorlMemory_GetBase64(memory);
        QVERIFY(text);
        // Base64 turns 3 bytes into 4 characters of 2 bytes each: 25165824 bytes give 33554432
        // characters, or 65536 KiB. The file size divides by 3, so there is no padding to count.
        const qint64 textKiB = qint64(fileBytes) / 3 * 4 * 2 / 1024;
        const qint64 pid = QCoreApplication::applicationPid();
        // Measured after the text is made and while the memory handle is still held, so the drop
        // below comes from the text and not from the file's own bytes.
        const qint64 before = residentKiB(pid);

        QCOMPARE(QuorlGlobal_DestroyString(text), 1);
        const qint64 released = before - residentKiB(pid);
        // Three quarters of the text, 49152 KiB, is enough, because the resident size of a process
        // also moves for other reasons.
        QVERIFY2(released >= textKiB * 3 / 4,
                 qPrintable(QStringLiteral("%1 KiB released for a text of %2 KiB").arg(released).arg(textKiB)));
        // The characters are gone by now, but the library must still know the pointer as one it
        // gave out: the trace has to say "double release" and not "unknown text".
        QCOMPARE(QuorlGlobal_DestroyString(text), 0);
        QCOMPARE(QuorlMemory_Release(memory), 1);
        QCOMPARE(bench().traceMatching(QStringLiteral("ERROR double release: QuorlGlobal_DestroyString text#")).size(),
                 1);
    }

    void aliveAtShutdownIsReportedOnce()
    {
        expectErrorLines();
        OpenCamera open(2, QUORL_SUBTYPE_MJPG, 0);
        QuorlImage image = QuorlVideo_CreateImage(open.video, 0, nullptr);
        char16_t *text = QuorlImage_GetBase64(image, QUORL_IMAGE_FORMAT_JPEG, 0);
        QCOMPARE(QuorlGlobal_DeinitDevs(), 1);
        const QStringList alive = bench().traceMatching(QStringLiteral("ERROR alive at shutdown: "));
        // The four are the device and video held by OpenCamera, the image and the text. Each line
        // names the call that created the object, which is how a leak is traced back to its
        // source.
        QCOMPARE(alive.size(), 4);
        QVERIFY(alive.filter(QRegularExpression(QStringLiteral("image#\\d+ from QuorlVideo_CreateImage$"))).size()
                == 1);
        QVERIFY(alive.filter(QRegularExpression(QStringLiteral("text#\\d+ from QuorlImage_GetBase64$"))).size() == 1);
        QVERIFY(alive.filter(QRegularExpression(QStringLiteral("video#\\d+ from QuorlDevice_CreateVideo$"))).size()
                == 1);

        // Being reported does not invalidate anything: the text and the image can still be given
        // back after shut-down and answer 1.
        QCOMPARE(QuorlGlobal_DestroyString(text), 1);
        QCOMPARE(QuorlImage_Release(image), 1);
        // Device and video are still open during this second round, yet the count must stay at 4,
        // so an object already reported is not reported again.
        QCOMPARE(QuorlGlobal_InitDevs(0, nullptr), 1);
        QuorlGlobal_DeinitDevs();
        QCOMPARE(bench().traceMatching(QStringLiteral("ERROR alive at shutdown: ")).size(), 4);
    }

    void aliveAtExitIsReported()
    {
        expectErrorLines();
        QProcess leaker;
        // The leak has to happen in a process of its own, because the report is due when that
        // process ends. The leaker never calls QuorlGlobal_DeinitDevs, and its lines are looked up
        // in this bench's trace.
        leaker.start(QStringLiteral(QUORLDLL_EXIT_LEAKER), QStringList());
        QVERIFY(leaker.waitForFinished(30000));
        QCOMPARE(leaker.exitCode(), 0);
        const QStringList alive = bench().traceMatching(QStringLiteral("ERROR alive at shutdown: "));
        // The leaker also creates and releases a second image. If that one were counted there
        // would be five lines, and two of them for images.
        QCOMPARE(alive.size(), 4);
        for (const char *expected :
             {"device#\\d+ from QuorlGlobal_CreateDevice$", "video#\\d+ from QuorlDevice_CreateVideo$",
              "image#\\d+ from QuorlVideo_CreateImage$", "text#\\d+ from QuorlImage_GetBase64$"})
            QVERIFY2(alive.filter(QRegularExpression(QString::fromLatin1(expected))).size() == 1, expected);
    }

    void base64TextAppearsOnlyAsItsLength()
    {
        OpenCamera open(2, QUORL_SUBTYPE_MJPG, 0);
        QuorlImage image = QuorlVideo_CreateImage(open.video, 0, nullptr);
        char16_t *text = QuorlImage_GetBase64(image, QUORL_IMAGE_FORMAT_JPEG, 0);
        // fromUtf16 copies the characters, so the comparison text outlives the release on the next
        // line.
        const QString base64 = QString::fromUtf16(text);
        QCOMPARE(QuorlGlobal_DestroyString(text), 1);
        QCOMPARE(QuorlImage_Release(image), 1);
        // The 2 is the JPEG format as the call passed it, and %1 becomes the number of characters,
        // so the line must carry the right length.
        const QString shown =
            QStringLiteral("QuorlImage_GetBase64\\(image#\\d+, 2, 0\\) = text#\\d+ <base64 %1 chars>$")
                .arg(base64.size());
        QCOMPARE(bench().traceMatching(shown).size(), 1);
        // The slice comes from the middle because the start of a JPEG is much the same for any
        // picture; 32 characters there belong to this frame.
        QVERIFY(!bench().traceLines().join(QLatin1Char('\n')).contains(base64.mid(base64.size() / 2, 32)));
    }

    // Three preview-like threads grab while the test thread releases the video of one of them.
    void threadsCallAtOnce()
    {
        expectErrorLines();
        const QJsonObject sizes = resolutions(QStringLiteral("MJPG"), {{320, 240}});
        bench().setRig({{QStringLiteral("cameras"),
                         QJsonArray{camera(QStringLiteral("a"), 1, QStringLiteral("#400000"), sizes),
                                    camera(QStringLiteral("b"), 2, QStringLiteral("#004000"), sizes),
                                    camera(QStringLiteral("c"), 1, QStringLiteral("#000040"), sizes)}}});
        constexpr int kRounds = 30;
        constexpr int kFailuresSeen = 3;
        // OpenCamera cannot be copied, so the vector holds pointers to it.
        std::vector<std::unique_ptr<OpenCamera>> cameras;
        for (int i = 0; i < 3; ++i)
            cameras.push_back(std::make_unique<OpenCamera>(i, QUORL_SUBTYPE_MJPG, 0));
        std::atomic<int> grabbed[3] = {0, 0, 0};
        std::atomic<int> failed{0};
        // The video handle is passed by value, so a thread goes on using the old handle after its
        // video is released. The counters are captured by reference and are atomic because the
        // threads and the test read and write them at once.
        const auto preview = [&](int i, QuorlVideo video) {
            // The first two run a fixed number of rounds; the third runs until its video is gone.
            for (int round = 0; i == 2 ? failed < kFailuresSeen : round < kRounds; ++round) {
                QuorlImage image = QuorlVideo_CreateImage(video, 0, nullptr);
                if (!image) {
                    ++failed;
                    continue;
                }
                // The third video may be released while its thread is between these calls. An
                // image already taken must still work then, as the check for errors of one kind
                // below demands.
                QuorlImage_Resize(image, 160, 120, 0);
                QuorlGlobal_DestroyString(QuorlImage_GetBase64(image, QUORL_IMAGE_FORMAT_JPEG, 0x400));
                QuorlImage_Release(image);
                ++grabbed[i];
            }
        };
        std::vector<std::thread> threads;
        for (int i = 0; i < 3; ++i)
            threads.emplace_back(preview, i, cameras[i]->video);
        // Waits until the third thread has really grabbed frames, so that the release falls into a
        // running loop and not before it.
        QTRY_VERIFY(grabbed[2] >= 3);
        QCOMPARE(QuorlVideo_Release(cameras[2]->video), 1);
        // The counters and the trace are final only once all threads have ended.
        for (std::thread &thread : threads)
            thread.join();

        QCOMPARE(grabbed[0].load(), kRounds);
        QCOMPARE(grabbed[1].load(), kRounds);
        QCOMPARE(failed.load(), kFailuresSeen);
        const QStringList errors = bench().traceMatching(QStringLiteral("ERROR"));
        // The third thread stops after its third failed grab, so there are exactly three error
        // lines, one for each failure.
        QCOMPARE(errors.size(), kFailuresSeen);
        QCOMPARE(errors.filter(QStringLiteral("use after release: QuorlVideo_CreateImage video#")).size(),
                 errors.size());
        // A whole line starts like "12:34:56.789 t3 Q": time, thread number, then text. A line
        // torn apart by another thread's output would leave a piece that does not start this way.
        const QRegularExpression whole(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} t\\d+ \\S"));
        for (const QString &line : bench().traceLines())
            QVERIFY2(whole.match(line).hasMatch(), qPrintable(line));
        // The video was released above; clearing the handle keeps the destructor of OpenCamera
        // from releasing it a second time.
        cameras[2]->video = nullptr;
    }
};

QTEST_GUILESS_MAIN(QuorlDllAccountingTest)
#include "tst_quorldll_accounting.moc"
