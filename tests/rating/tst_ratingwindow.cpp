/*
 * Drives the rating window through mouse clicks and pen points and compares what it shows and
 * sends with fixed tables. Most test functions come with a _data function whose rows hold the
 * input and the expected outcome. A test builds its own ShownWindow, so it starts from a fresh
 * window with rating 1 preselected and no state carried over. Clicks go through rate() and
 * submit(), pen points through tap(), which calls the window's slot directly. What the window
 * sends is caught by a QSignalSpy on signal_pingjiaValue, which has to exist before the action
 * that sends.
 */
#include "shouxiepingwgt.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QResource>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Text expected in lab_tip after a submission with no box ticked. It is kept as UTF-8 bytes, so
// comparisons go through QString::fromUtf8.
const char refusalTip[] = "必须勾选一项，才能提交评价";

// The window as a customer meets it: built, shown at its size, laid out.
struct ShownWindow
{
    // The window has to be exposed before a test goes on, because isVisible() on the boxes is true
    // only while the window itself is shown. A failed check here returns from the constructor, not
    // from the test that builds the object.
    ShownWindow()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // findChild gives null for a name that does not exist, and the callers use the result
    // unchecked, so the names must match the object names in the form.
    QPushButton *button(const QString &name) const { return window.findChild<QPushButton *>(name); }

    QCheckBox *box(const QString &name) const { return window.findChild<QCheckBox *>(name); }

    QString tip() const { return window.findChild<QLabel *>(QStringLiteral("lab_tip"))->text(); }

    // The rating becomes the last digit of the button name: rate(3) clicks btn_13. Valid ratings
    // are 1 to 5.
    void rate(int rating) const { QTest::mouseClick(button(QStringLiteral("btn_1%1").arg(rating)), Qt::LeftButton); }

    void submit() const { QTest::mouseClick(button(QStringLiteral("btn_yes")), Qt::LeftButton); }

    // Skips Qt's mouse events and hands the point straight to the slot, so the window itself has
    // to work out which widget lies there. That also lets a test tap a window that is already
    // hidden.
    void tap(QPoint point) { window.slot_mouseAction(3024, point.x(), point.y()); }

    // Open to the tests, which set pingjiaType on it, attach signal spies and look up children
    // that have no helper here.
    shouxiepingWgt window;
};

}  // namespace

class RatingWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void imagesAreCompiledInUncompressedAtTheirSizes_data();
    void imagesAreCompiledInUncompressedAtTheirSizes();
    void formIsTheCustomersWindow();
    void newWindowPreselectsRatingOne();
    void submitSendsTheMessageOfRatingAndBoxes_data();
    void submitSendsTheMessageOfRatingAndBoxes();
    void eachRatingShowsItsOwnOptions_data();
    void eachRatingShowsItsOwnOptions();
    void penPointHitsTheWidgetUnderIt_data();
    void penPointHitsTheWidgetUnderIt();
    void submittedWindowTakesNoMoreTaps();
};

void RatingWindowTest::imagesAreCompiledInUncompressedAtTheirSizes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::newRow("bg") << "bg.png" << QSize(1280, 800);
    QTest::newRow("pingjia11") << "pingjia11.png" << QSize(174, 259);
    QTest::newRow("pingjia12") << "pingjia12.png" << QSize(174, 259);
    QTest::newRow("pingjia13") << "pingjia13.png" << QSize(175, 259);
    QTest::newRow("pingjia14") << "pingjia14.png" << QSize(174, 259);
    QTest::newRow("pingjia15") << "pingjia15.png" << QSize(175, 259);
    QTest::newRow("checked") << "checked.png" << QSize(32, 32);
    QTest::newRow("unchecked") << "unchecked.png" << QSize(32, 32);
    // Adds pingjia1.png to pingjia5.png, which are separate images from the larger pingjia11.png
    // to pingjia15.png above.
    for (int i = 1; i <= 5; ++i)
        QTest::addRow("pingjia%d", i) << QStringLiteral("pingjia%1.png").arg(i) << QSize(120, 160);
    QTest::newRow("pingjia1www3") << "pingjia1www3.png" << QSize(179, 263);
    QTest::newRow("checkbox_checked") << "checkbox_checked.png" << QSize(16, 16);
    QTest::newRow("checkbox_uncheck") << "checkbox_uncheck.png" << QSize(16, 16);
}

void RatingWindowTest::imagesAreCompiledInUncompressedAtTheirSizes()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    ShownWindow shown;  // registers the resource
    const QString path = QStringLiteral(":/image/Resources/") + file;
    const QResource resource(path);
    // Checked first, so that a missing file fails here and not as a puzzling mismatch of
    // compression or size below.
    QVERIFY(resource.isValid());
    // The resource compiler may compress a file when that saves space. This check fails if the
    // build lets it do so for one of these images.
    QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
    const QImage image(path);
    // An image that cannot be decoded is null and has size 0 x 0, so this check also catches a
    // broken file.
    QCOMPARE(image.size(), size);
}

void RatingWindowTest::formIsTheCustomersWindow()
{
    ShownWindow shown;
    QCOMPARE(shown.window.objectName(), QStringLiteral("shouxiepingWgt"));
    QCOMPARE(shown.window.size(), QSize(1280, 800));
    const Qt::WindowFlags flags = shown.window.windowFlags();
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    // The window type has to be compared as a whole after masking. Qt::Tool is 0xb and
    // Qt::SplashScreen is 0xf, so a test for the Tool bits alone would also accept a splash
    // screen.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QCOMPARE(shown.window.findChild<QLabel *>(QStringLiteral("lab_title"))->text(), QStringLiteral("满意度评价"));
    QCOMPARE(shown.button(QStringLiteral("btn_yes"))->text(), QStringLiteral("提交评价"));
    for (int rating = 1; rating <= 5; ++rating) {
        const QPushButton *button = shown.button(QStringLiteral("btn_1%1").arg(rating));
        QCOMPARE(button->size(), QSize(150, 200));
        // Auto-exclusive buttons with the same parent release one another, so checking one rating
        // unchecks the previous one.
        QVERIFY(button->autoExclusive());
    }
}

void RatingWindowTest::newWindowPreselectsRatingOne()
{
    ShownWindow shown;
    // The spy counts from here on, so the single message checked below comes from submit() and not
    // from building or showing the window.
    QSignalSpy messages(&shown.window, &shouxiepingWgt::signal_pingjiaValue);
    QVERIFY(shown.button(QStringLiteral("btn_11"))->isChecked());
    QVERIFY(shown.box(QStringLiteral("box_1"))->isChecked());
    QVERIFY(shown.box(QStringLiteral("box_2"))->isChecked());
    shown.submit();
    QCOMPARE(messages.count(), 1);
    // The part after type: is empty because pingjiaType was not set. Then come the rating 1 and
    // the codes 501 and 502 of its two ticked boxes, each closed by a semicolon.
    QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("getpingjia:type:;pingjiakey:1;501;502;"));
    QVERIFY(shown.window.isHidden());
}

void RatingWindowTest::submitSendsTheMessageOfRatingAndBoxes_data()
{
    QTest::addColumn<int>("rating");
    QTest::addColumn<bool>("firstTicked");
    QTest::addColumn<bool>("secondTicked");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message");  // empty: refused with the tip
    // First box codes for ratings 1 to 4; the second box has the next number. Rating 3 reads index
    // 2, which gives 505 and 506, so with both boxes ticked the message is
    // getpingjia:type:;pingjiakey:3;505;506;.
    const int firstCodes[] = {501, 503, 505, 507};
    for (int rating = 1; rating <= 4; ++rating) {
        const QString first = QString::number(firstCodes[rating - 1]) + QLatin1Char(';');
        const QString second = QString::number(firstCodes[rating - 1] + 1) + QLatin1Char(';');
        const QString head = QStringLiteral("getpingjia:type:;pingjiakey:%1;").arg(rating);
        QTest::addRow("rating %d both", rating) << rating << true << true << QString() << head + first + second;
        QTest::addRow("rating %d first", rating) << rating << true << false << QString() << head + first;
        QTest::addRow("rating %d second", rating) << rating << false << true << QString() << head + second;
        QTest::addRow("rating %d none", rating) << rating << false << false << QString() << QString();
    }
    // Rating 5 has one visible box and one code, 509, so it stays out of the loop above. Its
    // secondTicked value is not applied, as the test skips a hidden box.
    QTest::newRow("rating 5 ticked") << 5 << true << false << QString() << "getpingjia:type:;pingjiakey:5;509;";
    QTest::newRow("rating 5 unticked") << 5 << false << false << QString() << QString();
    // The only row with a type. The text must appear unchanged between type: and the next
    // semicolon.
    QTest::newRow("type carried") << 2 << true << true << "窗口A"
                                  << "getpingjia:type:窗口A;pingjiakey:2;503;504;";
}

void RatingWindowTest::submitSendsTheMessageOfRatingAndBoxes()
{
    QFETCH(int, rating);
    QFETCH(bool, firstTicked);
    QFETCH(bool, secondTicked);
    QFETCH(QString, type);
    QFETCH(QString, message);
    ShownWindow shown;
    shown.window.pingjiaType = type;
    QSignalSpy messages(&shown.window, &shouxiepingWgt::signal_pingjiaValue);
    // The rating comes before the boxes because choosing one can change the ticks: going from 5 to
    // 1, for example, ticks the second box again. Ticks set earlier could be lost.
    shown.rate(rating);
    shown.box(QStringLiteral("box_1"))->setChecked(firstTicked);
    // With rating 5 the second box is hidden and a customer could not click it, so its state is
    // left as the rating set it.
    if (shown.box(QStringLiteral("box_2"))->isVisible())
        shown.box(QStringLiteral("box_2"))->setChecked(secondTicked);
    shown.submit();
    // A refusal has three signs: nothing is sent, the tip appears, and the window stays open for
    // another try. The checks after this block hold for accepted submissions only, hence the
    // return.
    if (message.isEmpty()) {
        QCOMPARE(messages.count(), 0);
        QCOMPARE(shown.tip(), QString::fromUtf8(refusalTip));
        QVERIFY(shown.window.isVisible());
        return;
    }
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), message);
    QVERIFY(shown.window.isHidden());
    // Submitting must leave the type in place; it is not cleared along with the closing window.
    QCOMPARE(shown.window.pingjiaType, type);
}

void RatingWindowTest::eachRatingShowsItsOwnOptions_data()
{
    // Ratings are clicked in list order, and the expected texts belong to the last one.
    QTest::addColumn<QList<int>>("ratings");
    QTest::addColumn<QString>("firstText");
    QTest::addColumn<QString>("secondText");  // empty: the second box is hidden and unticked
    QTest::newRow("1") << QList<int>{1} << "该事项在综合窗口收件，一个窗口受理"
                       << "该事项可以实行容缺受理";
    QTest::newRow("2") << QList<int>{2} << "办理该事项不需要提交由政府部门出具"
                       << "办理该事项不需要提交政府部门出具的材料";
    QTest::newRow("3") << QList<int>{3} << "该事项无需到实体大厅办理，可以在线办理"
                       << "该事项可以使用自助机在任何时候办理";
    QTest::newRow("4") << QList<int>{4} << "该事项可以在本市范围内就近的实体大厅办理"
                       << "该事项可以在本省范围内就近的实体大厅办理";
    QTest::newRow("5") << QList<int>{5} << "该事项可以在全国范围内就近的实体大厅办理" << QString();
    // Rating 5 hides the second box and empties its text, so going back to 1 must show it again,
    // restore the text and tick it.
    QTest::newRow("5 then 1") << QList<int>{5, 1} << "该事项在综合窗口收件，一个窗口受理"
                              << "该事项可以实行容缺受理";
}

void RatingWindowTest::eachRatingShowsItsOwnOptions()
{
    QFETCH(QList<int>, ratings);
    QFETCH(QString, firstText);
    QFETCH(QString, secondText);
    ShownWindow shown;
    for (int rating : ratings)
        shown.rate(rating);
    const QCheckBox *first = shown.box(QStringLiteral("box_1"));
    const QCheckBox *second = shown.box(QStringLiteral("box_2"));
    QCOMPARE(first->text(), firstText);
    QVERIFY(first->isVisible() && first->isChecked());
    QCOMPARE(second->text(), secondText);
    QCOMPARE(second->isVisible(), !secondText.isEmpty());
    QCOMPARE(second->isChecked(), !secondText.isEmpty());
    // Confirms that the last click really moved the selection, so the texts above are not left
    // over from an earlier rating.
    QVERIFY(shown.button(QStringLiteral("btn_1%1").arg(ratings.last()))->isChecked());
}

void RatingWindowTest::penPointHitsTheWidgetUnderIt_data()
{
    QTest::addColumn<QString>("target");  // widget whose geometry gives the point; empty: the window
    // QRect::bottomRight() is the last pixel inside the rectangle, not one past it. A 150 x 200
    // button at (x, y) gives (x + 149, y + 199), so both corner rows test points that still belong
    // to the widget.
    QTest::addColumn<QString>("corner");  // "topLeft", "bottomRight", "rightGap" (25 px right of it)
    QTest::addColumn<int>("ratingBefore");
    QTest::addColumn<int>("ratingAfter");
    QTest::addColumn<bool>("firstAfter");
    QTest::addColumn<bool>("secondAfter");
    QTest::addColumn<QString>("message");  // empty: nothing sent
    QTest::newRow("rating button top-left pixel") << "btn_12"
                                                  << "topLeft" << 1 << 2 << true << true << "";
    QTest::newRow("rating button bottom-right pixel") << "btn_15"
                                                      << "bottomRight" << 1 << 5 << true << false << "";
    // The point lies 25 pixels past the last column of btn_11, at half its height. It must hit
    // nothing, so rating 1 and both ticks stay.
    QTest::newRow("gap between rating buttons") << "btn_11"
                                                << "rightGap" << 1 << 1 << true << true << "";
    QTest::newRow("ticked box") << "box_1"
                                << "bottomRight" << 1 << 1 << false << true << "";
    // At rating 5 the second box is hidden and unticked but keeps its geometry. The row expects a
    // tap there to tick it, so secondAfter is true although nothing is visible at that point.
    QTest::newRow("hidden box still toggles") << "box_2"
                                              << "topLeft" << 5 << 5 << true << true << "";
    // The one row that sends. Rating 3 with both boxes ticked gives the codes 505 and 506.
    QTest::newRow("submit border") << "btn_yes"
                                   << "bottomRight" << 3 << 3 << true << true
                                   << "getpingjia:type:;pingjiakey:3;505;506;";
    QTest::newRow("window corner") << ""
                                   << "topLeft" << 1 << 1 << true << true << "";
}

void RatingWindowTest::penPointHitsTheWidgetUnderIt()
{
    QFETCH(QString, target);
    QFETCH(QString, corner);
    QFETCH(int, ratingBefore);
    QFETCH(int, ratingAfter);
    QFETCH(bool, firstAfter);
    QFETCH(bool, secondAfter);
    QFETCH(QString, message);
    ShownWindow shown;
    shown.rate(ratingBefore);
    QSignalSpy messages(&shown.window, &shouxiepingWgt::signal_pingjiaValue);
    // geometry() is relative to the parent widget, so it gives window coordinates for widgets
    // placed directly in the window. The row without a target uses a one-pixel rectangle, whose
    // top left is the window's own corner (0, 0).
    const QRect area = target.isEmpty() ? QRect(0, 0, 1, 1) : shown.window.findChild<QWidget *>(target)->geometry();
    const QPoint point = corner == QLatin1String("topLeft")       ? area.topLeft()
                         : corner == QLatin1String("bottomRight") ? area.bottomRight()
                                                                  : QPoint(area.right() + 25, area.center().y());
    shown.tap(point);
    QVERIFY(shown.button(QStringLiteral("btn_1%1").arg(ratingAfter))->isChecked());
    QCOMPARE(shown.box(QStringLiteral("box_1"))->isChecked(), firstAfter);
    QCOMPARE(shown.box(QStringLiteral("box_2"))->isChecked(), secondAfter);
    // Checked for every row, so a tap on a rating, a box or an empty spot also fails the test if
    // it submits by accident.
    QCOMPARE(messages.count(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(messages.at(0).at(0).toString(), message);
}

// Once submitted the window is hidden; taps on its submit area must not send again.
void RatingWindowTest::submittedWindowTakesNoMoreTaps()
{
    ShownWindow shown;
    QSignalSpy messages(&shown.window, &shouxiepingWgt::signal_pingjiaValue);
    shown.tap(shown.button(QStringLiteral("btn_yes"))->geometry().center());
    QCOMPARE(messages.count(), 1);
    QVERIFY(shown.window.isHidden());
    // Rating 3 is tapped before the submit area, so the test can tell that a hidden window ignores
    // both kinds of tap: no second message, and btn_13 stays unchecked.
    shown.tap(shown.button(QStringLiteral("btn_13"))->geometry().center());
    shown.tap(shown.button(QStringLiteral("btn_yes"))->geometry().center());
    QCOMPARE(messages.count(), 1);
    QVERIFY(!shown.button(QStringLiteral("btn_13"))->isChecked());
}

// The window consists of widgets and needs a QApplication, which this macro creates.
QTEST_MAIN(RatingWindowTest)
#include "tst_ratingwindow.moc"
