#include "pairargument.h"

#include <QtTest>

// "a*b" pair arguments: the resolution the page sends back, and the points and
// sizes of compositions, overlays and the signature control.
class PairArgumentTest : public QObject
{
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void parsesPoints_data();
    void parsesPoints();
    void boundsNumbers_data();
    void boundsNumbers();
};

void PairArgumentTest::parses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("resolution as listed") << "2592 * 1944" << 2592 << 1944;
    QTest::newRow("no blanks") << "10*20" << 10 << 20;
    QTest::newRow("negative") << "-5*7" << -5 << 7;
    QTest::newRow("split at the first star") << "1*2*3" << 1 << 0;
    QTest::newRow("no star") << "12" << 12 << 0;
    QTest::newRow("empty") << "" << 0 << 0;
    QTest::newRow("star only") << "*" << 0 << 0;
    QTest::newRow("first part no number") << "a*5" << 0 << 5;
    QTest::newRow("second part no number") << "5*b" << 5 << 0;
    QTest::newRow("trailing text") << "3px*4" << 0 << 4;
    QTest::newRow("hexadecimal is no decimal") << "0x10*5" << 0 << 5;
    QTest::newRow("beyond int") << "99999999999*1" << 0 << 1;
    QTest::newRow("largest coordinates") << "32767*-32767" << 32767 << -32767;
    QTest::newRow("beyond a screen reads as no number") << "32768*-32768" << 0 << 0;
    QTest::newRow("int's ends read as no number") << "2147483647*-2147483648" << 0 << 0;
}

void PairArgumentTest::parses()
{
    QFETCH(QString, text);
    QFETCH(int, first);
    QFETCH(int, second);
    const PairArgument pair = parsePairArgument(text);
    QCOMPARE(pair.first, first);
    QCOMPARE(pair.second, second);
    QCOMPARE(pair.size(), QSize(first, second));
    QCOMPARE(pair.point(), QPoint(first, second));
}

// Overlay points: text without "*" places x and y at the same number.
void PairArgumentTest::parsesPoints_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("point");
    QTest::newRow("pair") << "100*20" << QPoint(100, 20);
    QTest::newRow("no star: both") << "100" << QPoint(100, 100);
    QTest::newRow("no star, no number") << "abc" << QPoint(0, 0);
    QTest::newRow("empty") << "" << QPoint(0, 0);
    QTest::newRow("second part no number") << "7*y" << QPoint(7, 0);
    QTest::newRow("no star, beyond a screen") << "2147483647" << QPoint(0, 0);
}

void PairArgumentTest::parsesPoints()
{
    QFETCH(QString, text);
    QFETCH(QPoint, point);
    QCOMPARE(parsePointArgument(text).point(), point);
}

// A number the page gives is read only within its bounds, both of them included.
void PairArgumentTest::boundsNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("value");
    QTest::newRow("within") << " 12 " << 1 << 100 << true << 12;
    QTest::newRow("lowest") << "1" << 1 << 100 << true << 1;
    QTest::newRow("highest") << "100" << 1 << 100 << true << 100;
    QTest::newRow("below") << "0" << 1 << 100 << false << 0;
    QTest::newRow("above") << "101" << 1 << 100 << false << 0;
    QTest::newRow("int's start") << "-2147483648" << -2147483647 - 1 << 2147483647 << true << -2147483647 - 1;
    QTest::newRow("beyond int") << "2147483648" << -2147483647 - 1 << 2147483647 << false << 0;
    QTest::newRow("no number") << "12px" << 1 << 100 << false << 0;
    QTest::newRow("empty") << "" << 0 << 100 << false << 0;
}

void PairArgumentTest::boundsNumbers()
{
    QFETCH(QString, text);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    QFETCH(bool, read);
    QFETCH(int, value);
    const std::optional<int> number = parseBoundedInt(text, lowest, highest);
    QCOMPARE(number.has_value(), read);
    if (read)
        QCOMPARE(*number, value);
}

QTEST_APPLESS_MAIN(PairArgumentTest)
#include "tst_pairargument.moc"
