/*
 * Runs the real service on a two-screen display and plays both the page and the customer.
 * RatingCounter holds the display, the service and the page connection; a test starts it, asks for
 * the rating window, taps or clicks in it, and reads the answer from the sendPrintInfo signal. Pen
 * input travels through a rig file in the service's work folder, and the pad calls come back
 * through a trace file beside it. start() has to succeed before any other step, and
 * stopAndCheckTrace() comes last because it ends the service.
 */
#include "pageclient.h"
#include "serviceprocess.h"
#include "shouxiepingwgt.h"
#include "twoscreendisplay.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QtTest>

namespace {

// The pad's coordinate range, to which penTap() scales the screen: the far right of a landscape
// screen lies at pad x 43400, its bottom at pad y 27200.
const int defaultPadXMax = 43400;
const int defaultPadYMax = 27200;
const int firmPressure = 60;

// Window coordinates of the rating window's widgets, from the same form laid out here.
QPoint centreOf(const QString &widget)
{
    // The form is shown so that its layout has run before geometry() is read. The widget name must
    // exist in the form, since findChild() gives null for an unknown one.
    shouxiepingWgt form;
    form.show();
    return form.findChild<QWidget *>(widget)->geometry().center();
}

// Divides rounding up, for a numerator of zero or more and a positive denominator. Window x 641 on
// a 1280 wide screen gives 27819400 / 1280, rounded up to 21734; scaled back with truncation that
// is 641 again, while 21733 would end at 640.
int ceilDiv(qint64 numerator, qint64 denominator)
{
    return int((numerator + denominator - 1) / denominator);
}

// A service on a display with a second screen, its pen pad and trace on the rig, and a page.
class RatingCounter
{
public:
    explicit RatingCounter(QSize secondScreen = QSize(1280, 800))
        : m_display(QSize(1280, 800), secondScreen)
        , m_secondScreen(secondScreen)
    {
        // Both variables are set before start(), because a process receives its environment when
        // it is launched.
        m_service.setEnvironment(QStringLiteral("QUORL_RIG"), rigPath());
        m_service.setEnvironment(QStringLiteral("QUORL_TRACE"), tracePath());
    }

    ServiceProcess &service() { return m_service; }
    PageClient &page() { return m_page; }

    // Empty when the counter runs, else the step that failed.
    QString start()
    {
        // The rig file exists, with no strokes in it, before the service comes up.
        writePenPad(QJsonArray());
        if (!m_display.start())
            return QStringLiteral("the two-screen display did not start");
        m_display.applyTo(m_service);
        if (!m_service.start())
            return QStringLiteral("the service did not start listening: ") + m_service.logText();
        // The signal is connected before any window is asked for, so that ratings() cannot miss an
        // early message.
        if (!m_page.connectTo(m_service.url()) || !m_page.connectSignal(QStringLiteral("sendPrintInfo")))
            return QStringLiteral("the page could not connect");
        return QString();
    }

    // True only when the call went through and the window has also become visible. The type given
    // here comes back in the rating text after "type:".
    bool showRating(const QString &type)
    {
        return m_page.call(QStringLiteral("get_functionTypes"),
                           {QStringLiteral("showPingjiaWgtType"), type, QString(), QString()})
               && waitForWindow(true);
    }

    bool action(const QString &name) { return m_page.call(QStringLiteral("get_actionType"), {name}); }

    // A firm tap of the pen where the window's point lies on the second screen.
    void penTap(QPoint point)
    {
        // Landscape maps x to pad x and y to pad y. Otherwise the picture is turned by a quarter:
        // y runs along the pad's x, and the distance from the right edge along its y. On 800 x
        // 1280 the point (200, 640) becomes pad x 640 * 43400 / 1280 = 21700 and pad y 600 * 27200
        // / 800 = 20400.
        const int width = m_secondScreen.width();
        const int height = m_secondScreen.height();
        QPoint pen;
        if (width > height)
            pen = QPoint(ceilDiv(qint64(point.x()) * defaultPadXMax, width),
                         ceilDiv(qint64(point.y()) * defaultPadYMax, height));
        else
            pen = QPoint(ceilDiv(qint64(point.y()) * defaultPadXMax, height),
                         ceilDiv(qint64(width - point.x()) * defaultPadYMax, width));
        // One stroke made of a single point; the new list replaces the strokes written before.
        writePenPad(QJsonArray{QJsonArray{QJsonArray{pen.x(), pen.y(), firmPressure}}});
    }

    void click(QPoint point)
    {
        // The position is relative to the window, so the same centreOf() points serve pen and
        // mouse. A failed check in this helper is recorded but returns only from the helper, not
        // from the test that called it.
        const QString window = ratingWindow();
        QCOMPARE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(point.x()),
                          QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")}),
                 0);
    }

    QStringList ratings() const
    {
        return m_page.signalTexts(QStringLiteral("sendPrintInfo"))
            .filter(QRegularExpression(QStringLiteral("^getpingjia:")));
    }

    bool waitForRatings(int count)
    {
        // Waiting ends at the count or above it; the tests then compare the whole list, which is
        // what catches a message too many.
        return m_page.waitFor([&] { return ratings().size() >= count; });
    }

    // The visible rating window's X id, or empty.
    QString ratingWindow() const
    {
        // The search takes visible windows with exactly this title, so a hidden window counts as
        // gone. Without a match the output is empty and so is the id.
        QProcess search;
        search.setProcessEnvironment(m_display.environment());
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), QStringLiteral("^shouxiepingWgt$")});
        search.waitForFinished();
        return QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n')).value(0).trimmed();
    }

    bool waitForWindow(bool shown)
    {
        // Each poll runs the search again: with shown true it waits for an id, with false for
        // none.
        return m_page.waitFor([&] { return ratingWindow().isEmpty() != shown; });
    }

    QRect ratingWindowGeometry() const
    {
        QProcess geometry;
        geometry.setProcessEnvironment(m_display.environment());
        geometry.start(QStringLiteral("xdotool"),
                       {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), ratingWindow()});
        geometry.waitForFinished();
        QMap<QString, int> values;
        // The tool prints lines such as "X=1280", split here at the first equals sign. A key that
        // is absent reads as 0, so a failed query ends as an empty rectangle at the origin.
        for (const QString &line : QString::fromLatin1(geometry.readAllStandardOutput()).split(QLatin1Char('\n')))
            values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
        return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                     values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
    }

    QString trace() const
    {
        QFile file(tracePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Counts plain text, so the caller picks the precision: "openDevice() = 0" counts calls with
    // that result, "openDevice" alone counts every attempt.
    int traced(const QString &call) const { return trace().count(call); }

    // Stops the service; every pad it opened is closed, nothing misused or left open.
    void stopAndCheckTrace()
    {
        // The service is stopped before the trace is read, so that pads closed during shutdown are
        // counted too.
        QVERIFY(m_service.stop());
        QCOMPARE(m_service.exitCode(), 0);
        const QString calls = trace();
        QCOMPARE(calls.count(QStringLiteral("openDevice() = 0")), calls.count(QStringLiteral("closeDevice() = 0")));
        QVERIFY2(!calls.contains(QStringLiteral("ERROR ")), qPrintable(calls));
    }

private:
    QString rigPath() const { return m_service.workDir() + QStringLiteral("/rig.json"); }
    QString tracePath() const { return m_service.workDir() + QStringLiteral("/trace.txt"); }

    void writePenPad(const QJsonArray &strokes)
    {
        // QSaveFile puts the finished file in place on commit(), so a reader never meets a
        // half-written one.
        QSaveFile file(rigPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The number rises with every write, so two taps on the same spot still give different
        // files.
        const QJsonObject pad{{QStringLiteral("strokes"), strokes}, {QStringLiteral("seq"), ++m_penSequence}};
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("penPad"), pad}}).toJson());
        QVERIFY(file.commit());
    }

    int xdotool(const QStringList &arguments) const
    {
        QProcess tool;
        tool.setProcessEnvironment(m_display.environment());
        tool.start(QStringLiteral("xdotool"), arguments);
        // A tool that could not start or did not finish gives -1, which the caller's comparison
        // with 0 rejects.
        return tool.waitForFinished() ? tool.exitCode() : -1;
    }

    // Members are destroyed in reverse order: the page first, then the service, and the display it
    // runs on last.
    TwoScreenDisplay m_display;
    QSize m_secondScreen;
    ServiceProcess m_service;
    PageClient m_page;
    int m_penSequence = 0;
};

}  // namespace

// The rating window as the page and the customer meet it: shown on the second screen by
// "showPingjiaWgtType", rated by pen or mouse, removed by "hidePingjiaWgt" and "closeSignal".
class RatingHostingTest : public QObject
{
    Q_OBJECT

private slots:
    void penRatingReachesThePage_data();
    void penRatingReachesThePage();
    void secondShowReplacesTheFirstWindow();
    void removalEndsWindowAndPen_data();
    void removalEndsWindowAndPen();
    void mouseWorksWithoutAUsablePad_data();
    void mouseWorksWithoutAUsablePad();
};

void RatingHostingTest::penRatingReachesThePage_data()
{
    QTest::addColumn<QSize>("secondScreen");
    QTest::newRow("landscape") << QSize(1280, 800);
    QTest::newRow("portrait") << QSize(800, 1280);
}

void RatingHostingTest::penRatingReachesThePage()
{
    QFETCH(QSize, secondScreen);
    RatingCounter counter(secondScreen);
    QCOMPARE(counter.start(), QString());
    QVERIFY(counter.showRating(QStringLiteral("A1")));
    // The window begins where the 1280 wide first screen ends and measures 1280 x 800 in both
    // rows, the portrait one included.
    QCOMPARE(counter.ratingWindowGeometry(), QRect(1280, 0, 1280, 800));
    QTRY_COMPARE(counter.traced(QStringLiteral("openDevice() = 0")), 1);

    counter.penTap(centreOf(QStringLiteral("btn_13")));
    // The second tap overwrites the rig file, so it has to wait until the trace shows the pen of
    // the first one lifted.
    QTRY_COMPARE(counter.traced(QStringLiteral("pressure 0\n")), 1);
    counter.penTap(centreOf(QStringLiteral("btn_yes")));
    QVERIFY(counter.waitForRatings(1));
    QCOMPARE(counter.ratings(), QStringList{QStringLiteral("getpingjia:type:A1;pingjiakey:3;505;506;")});
    QVERIFY(counter.waitForWindow(false));
    counter.stopAndCheckTrace();
}

// Two shows leave one window: one submit gives one message.
void RatingHostingTest::secondShowReplacesTheFirstWindow()
{
    RatingCounter counter;
    QCOMPARE(counter.start(), QString());
    QVERIFY(counter.showRating(QStringLiteral("first")));
    QVERIFY(counter.action(QStringLiteral("showPingjiaWgt")));
    // Two opens against one close: the first window's pad was given back and only the second
    // window holds one.
    QTRY_COMPARE(counter.traced(QStringLiteral("openDevice() = 0")), 2);
    QCOMPARE(counter.traced(QStringLiteral("closeDevice() = 0")), 1);

    // No choice is tapped before submitting, so the message carries key 1 with 501 and 502.
    counter.penTap(centreOf(QStringLiteral("btn_yes")));
    QVERIFY(counter.waitForRatings(1));
    QVERIFY(counter.action(QStringLiteral("hidePingjiaWgt")));
    // The first window's type is gone with it; the second kept its own (empty) one.
    QCOMPARE(counter.ratings(), QStringList{QStringLiteral("getpingjia:type:;pingjiakey:1;501;502;")});
    counter.stopAndCheckTrace();
}

void RatingHostingTest::removalEndsWindowAndPen_data()
{
    QTest::addColumn<QString>("removal");
    QTest::newRow("hide") << "hidePingjiaWgt";
    QTest::newRow("page closing") << "closeSignal";
}

void RatingHostingTest::removalEndsWindowAndPen()
{
    QFETCH(QString, removal);
    RatingCounter counter;
    QCOMPARE(counter.start(), QString());
    QVERIFY(counter.showRating(QStringLiteral("T")));
    QTRY_COMPARE(counter.traced(QStringLiteral("openDevice() = 0")), 1);
    QVERIFY(counter.action(removal));
    // The window and its pad are gone by the time the call returns.
    QCOMPARE(counter.traced(QStringLiteral("closeDevice() = 0")), 1);
    QVERIFY(counter.waitForWindow(false));
    // A tap on the spot where the submit button was must rate nothing, and hiding once more
    // without a window must still be accepted.
    counter.penTap(centreOf(QStringLiteral("btn_yes")));
    QVERIFY(counter.action(QStringLiteral("hidePingjiaWgt")));
    QVERIFY(counter.ratings().isEmpty());
    counter.stopAndCheckTrace();
}

void RatingHostingTest::mouseWorksWithoutAUsablePad_data()
{
    QTest::addColumn<QString>("replacement");  // empty: no pad library at all
    QTest::newRow("missing") << QString();
    QTest::newRow("lacking a function") << QStringLiteral(INCOMPLETE_PEN_PAD);
}

void RatingHostingTest::mouseWorksWithoutAUsablePad()
{
    QFETCH(QString, replacement);
    RatingCounter counter;
    const QString library = counter.service().binDir() + QStringLiteral("/libPEN_PAD.so");
    // The library is exchanged before the service starts. The old file has to go first because
    // QFile::copy() does not overwrite.
    QVERIFY(QFile::remove(library));
    if (!replacement.isEmpty())
        QVERIFY(QFile::copy(replacement, library));
    QCOMPARE(counter.start(), QString());
    QVERIFY(counter.showRating(QStringLiteral("M")));
    counter.click(centreOf(QStringLiteral("btn_12")));
    counter.click(centreOf(QStringLiteral("btn_yes")));
    QVERIFY(counter.waitForRatings(1));
    QCOMPARE(counter.ratings(), QStringList{QStringLiteral("getpingjia:type:M;pingjiakey:2;503;504;")});
    // Not one pad function may be called, even when a library is present but incomplete; the
    // shorter search text also counts opens that failed.
    QCOMPARE(counter.traced(QStringLiteral("getDeviceInfo")), 0);
    QCOMPARE(counter.traced(QStringLiteral("openDevice")), 0);
    counter.stopAndCheckTrace();
}

// centreOf() creates a widget, so this test needs the full application object that QTEST_MAIN sets
// up, not the guiless one.
QTEST_MAIN(RatingHostingTest)
#include "tst_ratinghosting.moc"
