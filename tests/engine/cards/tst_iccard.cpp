/*
 * Drives the IC card actions of the running service from a page client and checks both the replies
 * and the calls traced in the simulated reader layer. A test describes the reader and its card as
 * JSON, opens a page on a ReaderCounter, sends actions, and swaps the card with change() while the
 * service runs. Replies show what the page learns; the trace shows in which order readers were
 * started, stopped and released. Tests that need the calls of one phase note the trace length
 * first and compare from there. Each test ends with finish(), which gets the card data listed in
 * secrets.
 */
#include "readerpage.h"

#include <QTest>

// IC and social-security cards through the reader layer: the continuous watch, the
// one-shot read, and the rule that the IC reader and ID reading never run together.
class IcCardTest : public QObject
{
    Q_OBJECT
private slots:
    void startAndStop();
    void readerThatCannotStart();
    void watchReportsEachCard_data();
    void watchReportsEachCard();
    void oneShotRead_data();
    void oneShotRead();
    void oneShotReadEndsTheWatch();
    void idReadingAndIcReaderNeverRunTogether_data();
    void idReadingAndIcReaderNeverRunTogether();
};

namespace {

const QString bankNumber = QStringLiteral("6222 0200 1234 5678");
const QString holderName = QStringLiteral("王小明");
const QString socialNumber = QStringLiteral("A12345678");

QJsonObject cpu()
{
    return {{QStringLiteral("number"), bankNumber}};
}

// An empty number still gives a full reply, with nothing between the last two semicolons.
QJsonObject social(const QString &number = socialNumber)
{
    return {{QStringLiteral("name"), holderName}, {QStringLiteral("number"), number}};
}

// A null card is an empty reader; an object is a card lying on it, even when it holds neither a
// CPU nor a social part.
QJsonObject icReader(const QJsonValue &card)
{
    return {{QStringLiteral("icReader"), QJsonObject{{QStringLiteral("card"), card}}}};
}

// Works on its own copy of the object. An earlier "fail" entry is replaced, so one function fails
// per description.
QJsonObject withFailure(QJsonObject readers, const QString &function)
{
    readers.insert(QStringLiteral("fail"), QJsonObject{{function, true}});
    return readers;
}

// The card's number has blanks between its groups; the reply carries the sixteen digits without
// them.
const QString cpuReply = QStringLiteral("CpuCreditCardNumber:6222020012345678");
const QString socialReply = QStringLiteral("SocialCardData:王小明;A12345678;");
// The two numbers stand here as their beginnings, so they match a whole number as well as one cut
// short. The bank number is written without blanks, as in the reply.
const QStringList secrets = {QStringLiteral("62220200123"), holderName, QStringLiteral("A12345")};

}  // namespace

// Stops with nothing running answer nothing; a second start answers success without a
// second reader.
void IcCardTest::startAndStop()
{
    ReaderCounter counter(icReader(QJsonValue::Null));
    auto page = counter.open();
    QVERIFY(page);
    QCOMPARE(send(*page, {QStringLiteral("StopICCard")}), QStringList());
    // The second cycle shows that a stop leaves the reader ready to be started again.
    for (int cycle = 0; cycle < 2; ++cycle) {
        QCOMPARE(send(*page, {QStringLiteral("StartICCard")}), QStringList{"StartICCard_success!"});
        QCOMPARE(send(*page, {QStringLiteral("StartICCard")}), QStringList{"StartICCard_success!"});
        QCOMPARE(send(*page, {QStringLiteral("StopICCard")}), QStringList{"StopIDCard!"});
        QCOMPARE(send(*page, {QStringLiteral("StopICCard")}), QStringList());
    }
    // Eight calls for two cycles: the repeated start and the repeated stop of each cycle reach the
    // reader layer with nothing.
    QCOMPARE(traceCalls(counter.rig, {"jxrInitReader", "jxrReaderStart", "jxrReaderStop", "jxrDeinitReader"}),
             (QStringList{"jxrInitReader() = 0", "jxrReaderStart(callback, ptr) = 0", "jxrReaderStop() = 0",
                          "jxrDeinitReader() = 0", "jxrInitReader() = 0", "jxrReaderStart(callback, ptr) = 0",
                          "jxrReaderStop() = 0", "jxrDeinitReader() = 0"}));
    QVERIFY(counter.finish(secrets));
}

// A reader that does not start is released again and counts as not running.
void IcCardTest::readerThatCannotStart()
{
    ReaderCounter counter(withFailure(icReader(cpu()), QStringLiteral("jxrReaderStart")));
    auto page = counter.open();
    QVERIFY(page);
    QCOMPARE(send(*page, {QStringLiteral("StartICCard")}), QStringList{"StartICCard_fail!"});
    // The empty answer shows that the failed start did not leave the watch marked as running.
    QCOMPARE(send(*page, {QStringLiteral("StopICCard")}), QStringList());
    // The init is undone by a deinit although the start between them returned -1.
    QCOMPARE(traceCalls(counter.rig, {"jxrInitReader", "jxrReaderStart", "jxrDeinitReader"}),
             (QStringList{"jxrInitReader() = 0", "jxrReaderStart(callback, ptr) = -1", "jxrDeinitReader() = 0"}));
    QVERIFY(counter.finish(secrets));
}

// With both parts on the card the watch reports the CPU number first; the one-shot read expects
// the reverse order. The "neither" card carries just a sequence number, so it counts as laid down
// but has nothing to report.
void IcCardTest::watchReportsEachCard_data()
{
    QTest::addColumn<QJsonObject>("card");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("CPU only") << QJsonObject{{"cpu", cpu()}} << QStringList{cpuReply};
    QTest::newRow("social only") << QJsonObject{{"social", social()}} << QStringList{socialReply};
    QTest::newRow("both") << QJsonObject{{"cpu", cpu()}, {"social", social()}} << QStringList{cpuReply, socialReply};
    QTest::newRow("social without a number")
        << QJsonObject{{"social", social(QString())}} << QStringList{"SocialCardData:王小明;;"};
    QTest::newRow("neither") << QJsonObject{{"seq", 1}} << QStringList();
}

// Each card laid on the reader once, from the layer's thread, until the stop.
void IcCardTest::watchReportsEachCard()
{
    QFETCH(QJsonObject, card);
    QFETCH(QStringList, expected);
    // The reader starts empty, so the card arrives as a change after the start and its replies
    // cannot mix with the start's answer.
    ReaderCounter counter(icReader(QJsonValue::Null));
    auto page = counter.open();
    QVERIFY(page);
    QCOMPARE(send(*page, {QStringLiteral("StartICCard")}), QStringList{"StartICCard_success!"});
    page->clearSignals();
    counter.change(icReader(card));
    if (expected.isEmpty()) {
        QVERIFY(staysSilent(*page));
    } else {
        QCOMPARE(awaitReplies(*page, expected.size()), expected);
        // The card still lies on the reader here; silence shows that it is not reported a second
        // time.
        QVERIFY(staysSilent(*page));
    }
    QCOMPARE(send(*page, {QStringLiteral("StopICCard")}), QStringList{"StopIDCard!"});
    // The sequence number makes this a different card even in the "CPU only" row, so the silence
    // comes from the stop and not from an unchanged card.
    counter.change(icReader(QJsonObject{{"cpu", cpu()}, {"seq", 2}}));
    QVERIFY(staysSilent(*page));
    QVERIFY(counter.finish(secrets));
}

// The column is a QJsonValue because a missing card is JSON null, which a QJsonObject cannot hold.
// No card and a card without data give different failure replies.
void IcCardTest::oneShotRead_data()
{
    QTest::addColumn<QJsonValue>("card");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no card") << QJsonValue(QJsonValue::Null) << QStringList{"StartICCard_fail!"};
    QTest::newRow("CPU only") << QJsonValue(QJsonObject{{"cpu", cpu()}}) << QStringList{cpuReply};
    QTest::newRow("social only") << QJsonValue(QJsonObject{{"social", social()}}) << QStringList{socialReply};
    QTest::newRow("both, social first") << QJsonValue(QJsonObject{{"cpu", cpu()}, {"social", social()}})
                                        << QStringList{socialReply, cpuReply};
    QTest::newRow("neither") << QJsonValue(QJsonObject{{"seq", 1}}) << QStringList{"singleReadICCard_readFail!"};
}

// The read brackets its work with the reader's init and deinit.
void IcCardTest::oneShotRead()
{
    QFETCH(QJsonValue, card);
    QFETCH(QStringList, expected);
    ReaderCounter counter(icReader(card));
    auto page = counter.open();
    QVERIFY(page);
    QCOMPARE(send(*page, {QStringLiteral("singleReadICCard")}), expected);
    const QStringList calls = traceCalls(counter.rig, {"jxrInitReader", "jxrReadIcCard", "jxrDeinitReader"});
    // One init, one read, one deinit in every row, the failing ones included. The middle call's
    // result is not compared, so the check does not depend on what the read returns.
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.last(), QStringLiteral("jxrDeinitReader() = 0"));
    QVERIFY(counter.finish(secrets));
}

// The watch stops first and stays stopped: later cards bring nothing until a new start.
void IcCardTest::oneShotReadEndsTheWatch()
{
    ReaderCounter counter(icReader(QJsonObject{{"cpu", cpu()}}));
    auto page = counter.open();
    QVERIFY(page);
    // The card lying there may be reported before the start's own answer has gone out.
    QCOMPARE(send(*page, {QStringLiteral("StartICCard")}).value(0), QStringLiteral("StartICCard_success!"));
    // Two replies: the start's answer and the report of the card that already lies there.
    QCOMPARE(awaitReplies(*page, 2).value(1), cpuReply);
    // Marks the end of the trace, so the comparison below leaves out the init and start of the
    // watch itself.
    const int from = counter.rig.traceLines().size();
    QCOMPARE(send(*page, {QStringLiteral("singleReadICCard")}), QStringList{cpuReply});
    QCOMPARE(traceCalls(counter.rig, {"jxrReaderStop", "jxrDeinitReader", "jxrInitReader", "jxrReadIcCard"}, from),
             (QStringList{"jxrReaderStop() = 0", "jxrDeinitReader() = 0", "jxrInitReader() = 0", "jxrReadIcCard() = 1",
                          "jxrDeinitReader() = 0"}));
    page->clearSignals();
    counter.change(icReader(QJsonObject{{"social", social()}}));
    QVERIFY(staysSilent(*page));
    // A stop that answers nothing means no watch is running, so the one-shot read did not resume
    // it.
    QCOMPARE(send(*page, {QStringLiteral("StopICCard")}), QStringList());
    QVERIFY(counter.finish(secrets));
}

// "running" is started first, "request" must end it, and "stopsFirst" lists the calls that have to
// open the trace from then on. The discern is ended by different calls: StartICCard begins with
// jxrStopIdCardDiscern, singleReadICCard with the QuorlGlobal pair.
void IcCardTest::idReadingAndIcReaderNeverRunTogether_data()
{
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QStringList>("stopsFirst");
    QTest::newRow("ID read ends the IC watch")
        << "StartICCard"
        << "singleReadIDCard" << QStringList{"jxrReaderStop() = 0", "jxrDeinitReader() = 0"};
    QTest::newRow("ID read with file ends the IC watch")
        << "StartICCard"
        << "singleReadIDCard2" << QStringList{"jxrReaderStop() = 0", "jxrDeinitReader() = 0"};
    QTest::newRow("ID discern ends the IC watch")
        << "StartICCard"
        << "startIDCard" << QStringList{"jxrReaderStop() = 0", "jxrDeinitReader() = 0"};
    QTest::newRow("IC watch ends the ID discern") << "startIDCard"
                                                  << "StartICCard" << QStringList{"jxrStopIdCardDiscern() = 0"};
    QTest::newRow("IC read ends the ID discern")
        << "startIDCard"
        << "singleReadICCard" << QStringList{"QuorlGlobal_StopIdCardDiscern() = 1", "QuorlGlobal_DeinitIdCard() = 1"};
}

// The other reader stops before the request's own reader starts, and reports nothing more.
void IcCardTest::idReadingAndIcReaderNeverRunTogether()
{
    QFETCH(QString, running);
    QFETCH(QString, request);
    QFETCH(QStringList, stopsFirst);
    ReaderCounter counter(icReader(QJsonValue::Null));
    auto page = counter.open();
    QVERIFY(page);
    // Matches both "StartICCard_success!" and "startIDCard_success".
    QVERIFY(send(*page, {running}).value(0).contains(QStringLiteral("_success")));
    const int from = counter.rig.traceLines().size();
    // The reply is not compared: it differs by request, and with no card on the readers a read
    // fails. What counts is the trace.
    send(*page, {request});
    const QStringList readerCalls = {"jxrReaderStop",
                                     "jxrDeinitReader",
                                     "jxrStopIdCardDiscern",
                                     "QuorlGlobal_StopIdCardDiscern",
                                     "QuorlGlobal_DeinitIdCard",
                                     "QuorlGlobal_InitIdCard",
                                     "jxrInitReader"};
    // The list also names the init calls. Had the new reader been initialised before the old one
    // stopped, that init would stand within the compared beginning and break the match.
    QCOMPARE(traceCalls(counter.rig, readerCalls, from).mid(0, stopsFirst.size()), stopsFirst);
    // Neither card laid now reaches the page from the stopped reader.
    page->clearSignals();
    QJsonObject cards = icReader(QJsonObject{{"cpu", cpu()}});
    cards.insert(QStringLiteral("idReader"), QJsonObject{{"card", QJsonObject{{"fields", QJsonArray{holderName}}}}});
    counter.change(cards);
    // Both readers get a card, and the one just started may rightly report its own. So the check
    // looks for the prefix of the stopped reader alone.
    const QString stoppedTag = running == QLatin1String("StartICCard") ? QStringLiteral("CpuCreditCardNumber:")
                                                                       : QStringLiteral("IDcardInfo:");
    // The result is not checked, since a one-shot request leaves no reader running and nothing may
    // come. The call just gives a late report time to arrive.
    page->waitForSignal(QStringLiteral("sendPrintInfo"), 2, 600);
    QCOMPARE(replies(*page).filter(stoppedTag), QStringList());
    QVERIFY(counter.finish(secrets));
}

QTEST_GUILESS_MAIN(IcCardTest)
#include "tst_iccard.moc"
