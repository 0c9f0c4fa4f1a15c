#include "peninput.h"
#include "penmapping.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

namespace {

// Pen-down points as the polling thread hands them over.
class PointLog
{
public:
    // The function keeps a plain pointer to this log, so the log must stay alive and in place as
    // long as the pen input can call it.
    PenInput::PenDown sink()
    {
        return [this](int x, int y) {
            const QMutexLocker lock(&m_mutex);
            m_points.append(QPoint(x, y));
        };
    }

    QList<QPoint> points() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_points;
    }

private:
    mutable QMutex m_mutex;
    QList<QPoint> m_points;
};

bool isLoaded(const char *library)
{
    // RTLD_NOLOAD loads nothing and gives a handle just when the library is already in the
    // process. That handle counts as a use, so it has to be closed again or the check itself would
    // keep the library loaded.
    void *handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

}  // namespace

class PenInputTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pointsMapOntoTheSecondScreen_data();
    void pointsMapOntoTheSecondScreen();
    void padRangesFallBackWhenUnusable_data();
    void padRangesFallBackWhenUnusable();
    void penDownReachesTheWindowOncePerStroke_data();
    void penDownReachesTheWindowOncePerStroke();
    void unusableLibraryGivesNoPenInput();
    void endDoesNotWaitForAPadThatNeverReturns();

private:
    void useNewRig(const QJsonObject &penPad);
    void writeRig(const QJsonObject &penPad);
    QString trace() const;
    QString traceOfThisCase() const;

    QTemporaryDir m_dir;
    // Length of the trace when the current test row began. All rows append to one file, and
    // traceOfThisCase() cuts off what came before.
    int m_traceStart = 0;
    QString m_rigPath;
    int m_rigCount = 0;
};

void PenInputTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("QUORL_TRACE", QFile::encodeName(m_dir.filePath(QStringLiteral("trace.txt"))));
}

void PenInputTest::init()
{
    useNewRig(QJsonObject());
    m_traceStart = trace().size();
}

// A rig file of its own, so the pad reads it at once when it opens (a rewritten file is noticed
// only on the stand-in's next look); no pad thread runs while the variable changes.
void PenInputTest::useNewRig(const QJsonObject &penPad)
{
    m_rigPath = m_dir.filePath(QStringLiteral("rig-%1.json").arg(++m_rigCount));
    writeRig(penPad);
    qputenv("QUORL_RIG", QFile::encodeName(m_rigPath));
}

// QSaveFile writes a temporary file and renames it on commit(), so a pad thread polling the rig
// sees the old content or the new, never half a file.
void PenInputTest::writeRig(const QJsonObject &penPad)
{
    QSaveFile file(m_rigPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("cameras"), QJsonArray()}, {QStringLiteral("penPad"), penPad}})
                   .toJson());
    QVERIFY(file.commit());
}

QString PenInputTest::trace() const
{
    QFile file(m_dir.filePath(QStringLiteral("trace.txt")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString PenInputTest::traceOfThisCase() const
{
    return trace().mid(m_traceStart);
}

// In landscape each axis scales by itself: 21700 * 1280 / 43400 = 640 and 13600 * 800 / 27200 =
// 400. In portrait the picture is turned: pen y runs from the right edge to the left and pen x
// runs down, so (0, 0) gives (800, 0). The square row tells the two apart, since landscape would
// give (0, 1000). In the last row 33 * 1280 / 43400 is about 0.97 and becomes 0.
void PenInputTest::pointsMapOntoTheSecondScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QPoint>("pen");
    QTest::addColumn<QPoint>("point");
    QTest::newRow("landscape centre") << QSize(1280, 800) << QPoint(21700, 13600) << QPoint(640, 400);
    QTest::newRow("landscape far corner") << QSize(1280, 800) << QPoint(43400, 27200) << QPoint(1280, 800);
    QTest::newRow("portrait origin") << QSize(800, 1280) << QPoint(0, 0) << QPoint(800, 0);
    QTest::newRow("portrait far corner") << QSize(800, 1280) << QPoint(43400, 27200) << QPoint(0, 1280);
    QTest::newRow("square reads as portrait") << QSize(1000, 1000) << QPoint(0, 27200) << QPoint(0, 0);
    QTest::newRow("no second screen") << QSize() << QPoint(21700, 13600) << QPoint(0, 0);
    QTest::newRow("truncates") << QSize(1280, 800) << QPoint(33, 33) << QPoint(0, 0);
}

void PenInputTest::pointsMapOntoTheSecondScreen()
{
    QFETCH(QSize, screen);
    QFETCH(QPoint, pen);
    QFETCH(QPoint, point);
    QCOMPARE(penPoint(pen.x(), pen.y(), PenRanges{43400, 27200}, screen), point);
}

// Each axis falls back on its own, to 43400 for x and 27200 for y, when its query result is -1 or
// its maximum is not above zero. An error on one axis leaves the other's reported value in use.
void PenInputTest::padRangesFallBackWhenUnusable_data()
{
    QTest::addColumn<int>("xResult");
    QTest::addColumn<int>("xMax");
    QTest::addColumn<int>("yResult");
    QTest::addColumn<int>("yMax");
    QTest::addColumn<int>("usedXMax");
    QTest::addColumn<int>("usedYMax");
    QTest::newRow("reported") << 0 << 10000 << 0 << 5000 << 10000 << 5000;
    QTest::newRow("x unknown") << -1 << 10000 << 0 << 5000 << 43400 << 5000;
    QTest::newRow("y unknown") << 0 << 10000 << -1 << 5000 << 10000 << 27200;
    QTest::newRow("zero maximum") << 0 << 0 << 0 << 0 << 43400 << 27200;
    QTest::newRow("negative maximum") << 0 << -5 << 0 << -7 << 43400 << 27200;
}

void PenInputTest::padRangesFallBackWhenUnusable()
{
    QFETCH(int, xResult);
    QFETCH(int, xMax);
    QFETCH(int, yResult);
    QFETCH(int, yMax);
    QFETCH(int, usedXMax);
    QFETCH(int, usedYMax);
    const PenRanges ranges = penRanges(xResult, xMax, yResult, yMax);
    QCOMPARE(ranges.xMax, usedXMax);
    QCOMPARE(ranges.yMax, usedYMax);
}

// The third number of a point is the pressure: 30 counts as pen down, 29 does not. A stroke gives
// one point, the first that is firm enough, so "light start, firm later" reports its second point
// and ignores the third. With the pad's own ranges, 500 of 1000 and 250 of 500 again give (640,
// 400).
void PenInputTest::penDownReachesTheWindowOncePerStroke_data()
{
    QTest::addColumn<QByteArray>("penPad");  // the rig's pen pad entry, written once the pad is open
    QTest::addColumn<QList<QPoint>>("points");
    QTest::newRow("firm tap") << QByteArray(R"({"strokes": [[[21700, 13600, 30]]]})") << QList<QPoint>{{640, 400}};
    QTest::newRow("too light") << QByteArray(R"({"strokes": [[[21700, 13600, 29]]]})") << QList<QPoint>{};
    QTest::newRow("long stroke counts at its start")
        << QByteArray(R"({"strokes": [[[0, 0, 40], [21700, 13600, 90], [43400, 27200, 90]]]})")
        << QList<QPoint>{{0, 0}};
    QTest::newRow("lifted and pressed again")
        << QByteArray(R"({"strokes": [[[0, 0, 40], [100, 100, 40]], [[43400, 27200, 40]]]})")
        << QList<QPoint>{{0, 0}, {1280, 800}};
    QTest::newRow("light start, firm later")
        << QByteArray(R"({"strokes": [[[0, 0, 10], [21700, 13600, 35], [43400, 0, 35]]]})")
        << QList<QPoint>{{640, 400}};
    QTest::newRow("pad without ranges") << QByteArray(
        R"({"xRange": null, "yRange": null, "strokes": [[[43400, 27200, 30]]]})")
                                        << QList<QPoint>{{1280, 800}};
    QTest::newRow("pad's own ranges") << QByteArray(
        R"({"xRange": [0, 1000], "yRange": [0, 500], "strokes": [[[500, 250, 30]]]})")
                                      << QList<QPoint>{{640, 400}};
}

void PenInputTest::penDownReachesTheWindowOncePerStroke()
{
    QFETCH(QByteArray, penPad);
    QFETCH(QList<QPoint>, points);
    const QJsonObject entry = QJsonDocument::fromJson(penPad).object();
    QJsonObject ranges = entry;
    ranges.remove(QStringLiteral("strokes"));
    useNewRig(ranges);  // ranges are read when the pad opens; strokes present then are history
    PointLog log;
    {
        PenInput pen(QStringLiteral(PEN_PAD_LIBRARY), QSize(1280, 800), log.sink());
        QVERIFY(pen.running());
        writeRig(entry);
        // Every stroke ends with the pen lifted; once all lifts are delivered, every point is in.
        const int strokes = entry.value(QStringLiteral("strokes")).toArray().size();
        QTRY_COMPARE(traceOfThisCase().count(QStringLiteral("pressure 0\n")), strokes);
        QCOMPARE(log.points(), points);
    }
    // Read after the inner scope, because closeDevice is traced when the pen input ends.
    const QString calls = traceOfThisCase();
    QCOMPARE(calls.count(QStringLiteral("openDevice() = 0")), 1);
    QCOMPARE(calls.count(QStringLiteral("closeDevice() = 0")), 1);
    QVERIFY2(!calls.contains(QStringLiteral("ERROR")), qPrintable(calls));
}

void PenInputTest::unusableLibraryGivesNoPenInput()
{
    PointLog log;
    QVERIFY(!PenInput(m_dir.filePath(QStringLiteral("libPEN_PAD.so")), QSize(1280, 800), log.sink()).running());

    // The test's own handle keeps the library in the process, so its call counter can still be
    // read after the pen input has let go of it.
    void *held = dlopen(INCOMPLETE_PEN_PAD, RTLD_NOW);
    QVERIFY(held);
    const int *calls = static_cast<const int *>(dlsym(held, "incompletePadCalls"));
    QVERIFY(!PenInput(QStringLiteral(INCOMPLETE_PEN_PAD), QSize(1280, 800), log.sink()).running());
    QCOMPARE(*calls, 0);
    // Must come before the last check, or this handle would keep the library loaded.
    dlclose(held);

    // The object is still alive at the check below: a library that lacks a function has to be
    // unloaded at once, not when the pen input is destroyed.
    const PenInput incomplete(QStringLiteral(INCOMPLETE_PEN_PAD), QSize(1280, 800), log.sink());
    QVERIFY(!incomplete.running());
    QVERIFY(!isLoaded(INCOMPLETE_PEN_PAD));
}

void PenInputTest::endDoesNotWaitForAPadThatNeverReturns()
{
    PointLog log;
    // Gives access to releaseStuckPad in the same loaded copy that the pen input uses. The handle
    // is not closed, so the code stays mapped while the abandoned thread runs out of getPackets.
    void *stuck = dlopen(STUCK_PEN_PAD, RTLD_NOW);
    QVERIFY(stuck);
    {
        // At the end of this scope the polling thread may still sit in getPackets. A destructor
        // that waited for it would hang here, since the release comes after the scope.
        PenInput pen(QStringLiteral(STUCK_PEN_PAD), QSize(1280, 800), log.sink());
        QVERIFY(pen.running());
    }
    // The window's end came back; let the abandoned thread go so it ends before the process.
    reinterpret_cast<void (*)()>(dlsym(stuck, "releaseStuckPad"))();
    QVERIFY(log.points().isEmpty());
}

QTEST_MAIN(PenInputTest)
#include "tst_peninput.moc"
