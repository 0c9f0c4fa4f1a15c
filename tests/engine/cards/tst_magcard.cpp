#include "readerpage.h"

#include <QTest>

// The magnetic stripe reader: start, repeat, swipes, stop, and a page that goes away
// while it runs.
class MagCardTest : public QObject
{
    Q_OBJECT
private slots:
    void swipesWhileTheReaderRuns();
    void readerThatCannotStart();
    void pageCloseStopsTheReader();
};

namespace {

const QString bankNumber = QStringLiteral("6222020012345678");

QJsonObject magneticReader(const QJsonValue &swipe)
{
    return {{QStringLiteral("magneticReader"), QJsonObject{{QStringLiteral("swipe"), swipe}}}};
}

QJsonObject swipe(const QString &number, int seq)
{
    QJsonObject swiped{{QStringLiteral("seq"), seq}};
    if (!number.isEmpty())
        swiped.insert(QStringLiteral("number"), number);
    return swiped;
}

const QStringList secrets = {bankNumber.left(11)};

}  // namespace

// One reply per swipe, with or without a number; stops with nothing running answer nothing.
void MagCardTest::swipesWhileTheReaderRuns()
{
    ReaderCounter counter(magneticReader(QJsonValue::Null));
    auto page = counter.open();
    QVERIFY(page);
    QCOMPARE(send(*page, {QStringLiteral("StopMagCard")}), QStringList());
    QCOMPARE(send(*page, {QStringLiteral("StartMagCard")}), QStringList{"StartMagCard_success!"});
    QCOMPARE(send(*page, {QStringLiteral("StartMagCard")}), QStringList{"StartMagCard_success!"});

    page->clearSignals();
    counter.change(magneticReader(swipe(bankNumber, 1)));
    QCOMPARE(awaitReplies(*page, 1), QStringList{"BankCardNumber:" + bankNumber});
    page->clearSignals();
    counter.change(magneticReader(swipe(QString(), 2)));
    QCOMPARE(awaitReplies(*page, 1), QStringList{"BankCardNumber:"});
    QVERIFY(staysSilent(*page));

    QCOMPARE(send(*page, {QStringLiteral("StopMagCard")}), QStringList{"StopMagCard!"});
    QCOMPARE(send(*page, {QStringLiteral("StopMagCard")}), QStringList());
    counter.change(magneticReader(swipe(bankNumber, 3)));
    QVERIFY(staysSilent(*page));
    QCOMPARE(traceCalls(counter.rig, {"QuorlGlobal_MagneticCardReaderStart"}).size(), 1);
    QVERIFY(counter.finish(secrets));
}

// A failed start answers "StartMagCard_repeat!" and leaves nothing running.
void MagCardTest::readerThatCannotStart()
{
    QJsonObject readers = magneticReader(QJsonValue::Null);
    readers.insert(QStringLiteral("fail"), QJsonObject{{"QuorlGlobal_MagneticCardReaderStart", true}});
    ReaderCounter counter(readers);
    auto page = counter.open();
    QVERIFY(page);
    QCOMPARE(send(*page, {QStringLiteral("StartMagCard")}), QStringList{"StartMagCard_repeat!"});
    QCOMPARE(send(*page, {QStringLiteral("StopMagCard")}), QStringList());
    QVERIFY(counter.finish(secrets));
}

// A page that goes away stops the reader, so no swipe is sent into nothing; the next
// page starts it afresh.
void MagCardTest::pageCloseStopsTheReader()
{
    ReaderCounter counter(magneticReader(QJsonValue::Null));
    auto page = counter.open();
    QVERIFY(page);
    QCOMPARE(send(*page, {QStringLiteral("StartMagCard")}), QStringList{"StartMagCard_success!"});
    const int from = counter.rig.traceLines().size();
    QCOMPARE(send(*page, {QStringLiteral("closeSignal")}), QStringList());
    QCOMPARE(traceCalls(counter.rig, {"QuorlGlobal_MagneticCardReaderStop"}, from),
             QStringList{"QuorlGlobal_MagneticCardReaderStop() = 1"});
    counter.change(magneticReader(swipe(bankNumber, 1)));
    QVERIFY(staysSilent(*page));
    QCOMPARE(counter.rig.traceLines().filter(QStringLiteral("callback magneticCard")), QStringList());

    // The stand-in keeps the swipe made while no reader ran; the new reader reports it,
    // perhaps before the start has answered.
    QCOMPARE(send(*page, {QStringLiteral("StartMagCard")}).value(0), QStringLiteral("StartMagCard_success!"));
    counter.change(magneticReader(swipe(bankNumber, 2)));
    QCOMPARE(awaitReplies(*page, 2).value(1), "BankCardNumber:" + bankNumber);
    QVERIFY(counter.finish(secrets));
}

QTEST_GUILESS_MAIN(MagCardTest)
#include "tst_magcard.moc"
