#include "dispatchtable.h"

#include <QtTest>

// The compile-time check over the engine's dispatch tables: a row is unreachable
// when an earlier row takes every request it would match.
class DispatchTableTest : public QObject
{
    Q_OBJECT

private slots:
    void rowHiddenByEarlierRow_data();
    void rowHiddenByEarlierRow();
    void anyEarlierRowCounts();
};

namespace {

struct Row
{
    const char *name;
    MatchKind match;
};

}  // namespace

void DispatchTableTest::rowHiddenByEarlierRow_data()
{
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<bool>("earlierContains");
    QTest::addColumn<QString>("later");
    QTest::addColumn<bool>("laterContains");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("contains row takes a longer name") << "setScanSize" << true << "setScanSizePri" << false << true;
    QTest::newRow("contains row takes a longer contains row") << "Wgt" << true << "showPingjiaWgt" << true << true;
    QTest::newRow("contains row at the name's end") << "Off" << true << "setdeskewOff" << false << true;
    QTest::newRow("contains row of the same name") << "setScanSize" << true << "setScanSize" << false << true;
    QTest::newRow("contains row of another name") << "setScanSize" << true << "rotateLeft" << false << false;
    QTest::newRow("contains row in other letter case") << "setscansize" << true << "setScanSizePri" << false << false;
    QTest::newRow("longer name first") << "setScanSizePri" << false << "setScanSize" << true << false;
    QTest::newRow("equal names twice") << "getVersion" << false << "getVersion" << false << true;
    QTest::newRow("equals row before a prefix of it") << "setdeskew" << false << "setdeskewOff" << false << false;
    QTest::newRow("equals row before contains row of its name")
        << "setScanSize" << false << "setScanSize" << true << false;
}

void DispatchTableTest::rowHiddenByEarlierRow()
{
    QFETCH(QString, earlier);
    QFETCH(bool, earlierContains);
    QFETCH(QString, later);
    QFETCH(bool, laterContains);
    QFETCH(bool, hidden);
    const QByteArray earlierName = earlier.toLatin1();
    const QByteArray laterName = later.toLatin1();
    const Row rows[] = {
        {earlierName.constData(), earlierContains ? MatchKind::Contains : MatchKind::Equals},
        {laterName.constData(), laterContains ? MatchKind::Contains : MatchKind::Equals},
    };
    QCOMPARE(rowHides(rows[0], rows[1]), hidden);
    QCOMPARE(everyRowReachable(rows), !hidden);
}

void DispatchTableTest::anyEarlierRowCounts()
{
    static constexpr Row reachable[] = {
        {"showPingjiaWgt", MatchKind::Contains},
        {"setScanSize", MatchKind::Contains},
        {"rotateLeft", MatchKind::Equals},
    };
    static_assert(everyRowReachable(reachable));
    static constexpr Row hiddenTwoRowsDown[] = {
        {"Size", MatchKind::Contains},
        {"rotateLeft", MatchKind::Equals},
        {"setScanSizeSub", MatchKind::Equals},
    };
    static_assert(!everyRowReachable(hiddenTwoRowsDown));
    QVERIFY(!everyRowReachable(hiddenTwoRowsDown));
}

QTEST_APPLESS_MAIN(DispatchTableTest)
#include "tst_dispatchtable.moc"
