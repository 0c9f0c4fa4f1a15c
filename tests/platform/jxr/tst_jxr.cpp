// The reader layer: result conventions, card events from its own thread, the getters and their
// buffers, personal data kept out of the trace, and the stop of the camera library's ID discern.
#include "EventLog.h"
#include "PlatformTestSupport.h"
#include "jxr.h"
#include "quorlDll.h"

#include <QJsonArray>
#include <QTest>

#include <cstring>
#include <functional>
#include <map>
#include <thread>

using platformtest::Bench;

namespace {

// Drives the jxr reader through rigs, JSON descriptions of the card in the reader and of calls
// that are to fail, which Bench sets before a test and can rewrite while a watch runs. Card events
// arrive through ReaderEvents::onCard on the reader's own thread; tests block in waitFor and then
// fetch the card's data with the getters. Every test gets a fresh Bench and ends with the reader
// closed. The trace kept by Bench serves to count callbacks, check masking and see which library
// calls were made.
struct Card
{
    int type;
    int sub;
};

// The card events that arrived, and on which thread.
struct ReaderEvents : platformtest::EventLog<Card>
{
    // Static, so that it fits a plain callback pointer; the object travels in user. The cast is
    // unchecked, so jxrReaderStart must be given a ReaderEvents along with this function, and it
    // must live as long as the watch.
    static void onCard(int type, int sub, void *user) { static_cast<ReaderEvents *>(user)->add({type, sub}); }
};

// A null card stands for an empty reader, while an object, even one without members, is a card
// that is present and gets reported.
QJsonObject rigWithCard(const QJsonValue &card)
{
    return {{QStringLiteral("icReader"), QJsonObject{{QStringLiteral("card"), card}}}};
}

QJsonObject bankCard(const QString &number, bool contactless)
{
    return {{QStringLiteral("number"), number}, {QStringLiteral("contactless"), contactless}};
}

QJsonObject socialCard(const QString &name, const QString &number)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("number"), number}};
}

// A getter's result and the text it copied; -1 and an empty text when it has none.
struct Fetched
{
    // The byte count of the text including its closing zero, -1 without data, or -2 from fetch
    // when the two calls disagree.
    int result;
    QString text;
    bool operator==(const Fetched &other) const { return result == other.result && text == other.text; }
};

// Calls the getter twice, first with null to ask for the size and then with a buffer, and requires
// the same answer. Every fetch therefore makes two calls, which matters when trace lines are
// counted.
Fetched fetch(const std::function<int(char *)> &getter)
{
    char buffer[JXR_TEXT_BUFFER_SIZE];
    // Keeps the buffer a valid empty string if the getter fails without writing to it.
    std::memset(buffer, 0, sizeof buffer);
    const int sizeOnly = getter(nullptr);
    const int result = getter(buffer);
    // expected() yields -1 or at least 1, so -2 never matches and the comparison prints this text.
    if (sizeOnly != result)
        return {-2, QStringLiteral("size query answered %1, copy %2").arg(sizeOnly).arg(result)};
    return {result, QString::fromUtf8(buffer)};
}

Fetched cardNumber()
{
    return fetch(jxrReaderGetCpuCreditCardNumber);
}

Fetched socialData(int index)
{
    return fetch([index](char *buffer) { return jxrGetSocialCardData(index, buffer); });
}

// A null QString means no data; an empty one would mean a text of length 0 with result 1. The size
// counts UTF-8 bytes, not characters: 张三 is 6 bytes, so 7.
Fetched expected(const QString &text)
{
    return text.isNull() ? Fetched{-1, QString()} : Fetched{int(text.toUtf8().size()) + 1, text};
}

}  // namespace

namespace QTest {
// Lets a failed QCOMPARE print both values. The specialization has to come before the first
// comparison of Fetched, and Qt Test frees the returned string.
template <>
char *toString(const Fetched &fetched)
{
    return QTest::toString(QStringLiteral("%1 \"%2\"").arg(fetched.result).arg(fetched.text));
}
}  // namespace QTest

class JxrTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so no rig or trace carries over.
    void init() { m_bench = std::make_unique<Bench>(); }

    void cleanup()
    {
        // Must come before the reset, so that the reader is closed while its Bench still exists.
        // The result is ignored because a test may have closed the reader already.
        jxrDeinitReader();
        m_bench.reset();
    }

    // Each row: the rig, then calls with their expected results.
    void resultConventions_data()
    {
        QTest::addColumn<QJsonObject>("rig");
        QTest::addColumn<QStringList>("steps");
        const QJsonObject card = rigWithCard(QJsonObject{{QStringLiteral("cpu"), bankCard("6222", false)}});
        QTest::newRow("closed reader") << QJsonObject() << QStringList{"start=-1", "stop=-1", "read=-1", "deinit=-1"};
        // Opening twice is accepted but not counted: one deinit closes the reader and the next
        // answers -1. A second start is refused while a watch runs, and deinit also ends a running
        // watch, so the stop after it has nothing to stop.
        QTest::newRow("watch life") << QJsonObject()
                                    << QStringList{"init=0",  "init=0",  "start=0",  "start=-1", "stop=0",
                                                   "stop=-1", "start=0", "deinit=0", "stop=-1",  "deinit=-1"};
        QTest::newRow("null callback") << QJsonObject() << QStringList{"init=0", "startWithoutCallback=-1", "deinit=0"};
        // An open reader without a card answers 0; -1 is kept for a closed reader.
        QTest::newRow("read without a card") << QJsonObject() << QStringList{"init=0", "read=0", "deinit=0"};
        QTest::newRow("read a card") << card << QStringList{"init=0", "read=1", "deinit=0", "read=-1"};
        QTest::newRow("init refused") << QJsonObject{{QStringLiteral("fail"), QJsonObject{{"jxrInitReader", true}}}}
                                      << QStringList{"init=-1", "start=-1", "read=-1", "deinit=-1"};
        // A refused start leaves the reader open, so there is no watch to stop but deinit still
        // succeeds.
        QTest::newRow("start refused") << QJsonObject{{QStringLiteral("fail"), QJsonObject{{"jxrReaderStart", true}}}}
                                       << QStringList{"init=0", "start=-1", "stop=-1", "deinit=0"};
        QJsonObject failedRead = card;
        // The rig still holds a card, yet a failing read gives 0, the same answer as an empty
        // reader.
        failedRead[QStringLiteral("fail")] = QJsonObject{{"jxrReadIcCard", true}};
        QTest::newRow("read refused") << failedRead << QStringList{"init=0", "read=0", "deinit=0"};
    }

    void resultConventions()
    {
        QFETCH(QJsonObject, rig);
        QFETCH(QStringList, steps);
        m_bench->setRig(rig);
        ReaderEvents events;
        const std::map<QString, std::function<int()>> calls = {
            {"init", [] { return jxrInitReader(); }},
            {"deinit", [] { return jxrDeinitReader(); }},
            {"start", [&] { return jxrReaderStart(ReaderEvents::onCard, &events); }},
            {"startWithoutCallback", [&] { return jxrReaderStart(nullptr, &events); }},
            {"stop", [] { return jxrReaderStop(); }},
            {"read", [] { return jxrReadIcCard(); }},
        };
        for (const QString &step : steps) {
            const QString name = step.section(QLatin1Char('='), 0, 0);
            // A misspelt step is reported by name here; at() below would throw instead.
            QVERIFY2(calls.count(name), qPrintable(step));
            // "start=-1" is split into the call and the number -1. A step without a number would
            // be taken to expect 0, since toInt gives 0 for empty text.
            QVERIFY2(calls.at(name)() == step.section(QLatin1Char('='), 1).toInt(), qPrintable(step));
        }
    }

    void cardEventsComeFromTheReaderThread_data()
    {
        QTest::addColumn<QJsonObject>("card");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("sub");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("socialNumber");
        // The rig's number has spaces, but the getter must return the 16 digits alone.
        QTest::newRow("contact bank card")
            << QJsonObject{{"cpu", bankCard("6222 0200 1234 5678", false)}} << int(JXR_EVENT_CPU_CARD) << 0
            << "6222020012345678" << QString() << QString();
        // With both kinds of data on one card a single bank card event is expected, its sub value
        // 1 for contactless, and the social getters answer as well.
        QTest::newRow("contactless bank and social card")
            << QJsonObject{{"cpu", bankCard("6222020012345678", true)}, {"social", socialCard("张三", "A12345678")}}
            << int(JXR_EVENT_CPU_CARD) << 1 << "6222020012345678"
            << "张三"
            << "A12345678";
        QTest::newRow("social card") << QJsonObject{{"social", socialCard("李四", "B7654321")}}
                                     << int(JXR_EVENT_SOCIAL_CARD) << 0 << QString() << "李四"
                                     << "B7654321";
        // An empty number counts as missing: the getter answers -1, not 1 with an empty text.
        QTest::newRow("social card without number")
            << QJsonObject{{"social", socialCard("王五", "")}} << int(JXR_EVENT_SOCIAL_CARD) << 0 << QString() << "王五"
            << QString();
        QTest::newRow("other card") << QJsonObject() << int(JXR_EVENT_OTHER_CARD) << 0 << QString() << QString()
                                    << QString();
    }

    void cardEventsComeFromTheReaderThread()
    {
        QFETCH(QJsonObject, card);
        QFETCH(int, type);
        QFETCH(int, sub);
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, socialNumber);
        m_bench->setRig(rigWithCard(card));
        ReaderEvents events;
        QCOMPARE(jxrInitReader(), 0);
        QCOMPARE(jxrReaderStart(ReaderEvents::onCard, &events), 0);
        // The event comes from another thread, so without this wait the checks below could run
        // before it.
        QVERIFY(events.waitFor(1));
        QCOMPARE(events.at(0).event.type, type);
        QCOMPARE(events.at(0).event.sub, sub);
        QVERIFY(events.at(0).thread != std::this_thread::get_id());
        QCOMPARE(cardNumber(), expected(number));
        QCOMPARE(socialData(JXR_SOCIAL_NAME), expected(name));
        QCOMPARE(socialData(JXR_SOCIAL_NUMBER), expected(socialNumber));
        // Index 3 belongs to neither field, so it must answer like missing data.
        QCOMPARE(socialData(3), expected(QString()));
        // Stopping first makes sure that no further callback can add to the count below.
        QCOMPARE(jxrReaderStop(), 0);
        QCOMPARE(m_bench->traceMatching(QStringLiteral("callback reader\\(%1, %2, ptr\\)$").arg(type).arg(sub)).size(),
                 1);
    }

    void eachCardIsReportedOnce()
    {
        const QJsonObject first{{"cpu", bankCard("1111222233334444", false)}};
        const QJsonObject second{{"cpu", bankCard("5555666677778888", false)}};
        // Starts with an empty reader, so that the first event can only come from the rewrite
        // below.
        m_bench->setRig(rigWithCard(QJsonValue::Null));
        ReaderEvents events;
        QCOMPARE(jxrInitReader(), 0);
        QCOMPARE(jxrReaderStart(ReaderEvents::onCard, &events), 0);
        m_bench->rewriteRig(rigWithCard(first), Bench::Rewrite::Rename);
        QVERIFY(events.waitFor(1));
        QCOMPARE(cardNumber(), expected("1111222233334444"));
        m_bench->rewriteRig(rigWithCard(second), Bench::Rewrite::Rename);
        QVERIFY(events.waitFor(2));
        QCOMPARE(cardNumber(), expected("5555666677778888"));
        m_bench->rewriteRig(rigWithCard(QJsonValue::Null), Bench::Rewrite::Rename);
        // The watch may see the empty reader in between or miss it; the last card it knew was the
        // second, so the first is new either way. Using the other rewrite mode makes it notice
        // both.
        m_bench->rewriteRig(rigWithCard(first), Bench::Rewrite::InPlace);
        QVERIFY(events.waitFor(3));
        QCOMPARE(cardNumber(), expected("1111222233334444"));
        QCOMPARE(jxrReaderStop(), 0);
        // Counted after the stop, so a card reported twice would show up here as a fourth event.
        QCOMPARE(events.size(), size_t(3));
    }

    void noCallbackAfterStop()
    {
        m_bench->setRig(rigWithCard(QJsonObject{{"cpu", bankCard("1111", false)}}));
        ReaderEvents events;
        QCOMPARE(jxrInitReader(), 0);
        QCOMPARE(jxrReaderStart(ReaderEvents::onCard, &events), 0);
        QVERIFY(events.waitFor(1));
        QCOMPARE(jxrReaderStop(), 0);
        m_bench->rewriteRig(rigWithCard(QJsonObject{{"cpu", bankCard("2222", false)}}), Bench::Rewrite::Rename);
        QTest::qWait(300);  // a watch would have seen the new card within 150 ms
        QCOMPARE(events.size(), size_t(1));
    }

    void closingForgetsTheCard()
    {
        m_bench->setRig(rigWithCard(QJsonObject{{"social", socialCard("赵六", "C1")}}));
        QCOMPARE(jxrInitReader(), 0);
        // Reads directly, without a watch or callback, and still fills what the getters return.
        QCOMPARE(jxrReadIcCard(), 1);
        QCOMPARE(socialData(JXR_SOCIAL_NAME), expected("赵六"));
        QCOMPARE(jxrDeinitReader(), 0);
        // The getter must answer -1 here and not repeat the name from the last read.
        QCOMPARE(socialData(JXR_SOCIAL_NAME), expected(QString()));
    }

    void longTextIsCutAtACharacterBoundary()
    {
        const QString name = QStringLiteral("a") + QString(100, QChar(0x5f20));  // 301 bytes of UTF-8
        m_bench->setRig(rigWithCard(QJsonObject{{"social", socialCard(name, "D1")}}));
        QCOMPARE(jxrInitReader(), 0);
        QCOMPARE(jxrReadIcCard(), 1);
        const Fetched fetched = socialData(JXR_SOCIAL_NAME);
        // One byte for the a and 84 * 3 for the others make 253, and the closing zero gives 254.
        // One more character would need 257 bytes, so the cut falls before it and no character is
        // split.
        QCOMPARE(fetched.text, name.left(85));
        QCOMPARE(fetched.result, 254);
    }

    void personalDataIsMaskedInTheTrace()
    {
        m_bench->setRig(rigWithCard(
            QJsonObject{{"cpu", bankCard("6222020012345678", false)}, {"social", socialCard("张三", "A12345678")}}));
        QCOMPARE(jxrInitReader(), 0);
        QCOMPARE(jxrReadIcCard(), 1);
        // These fetches are made only for the trace lines they leave; their results don't matter
        // here.
        cardNumber();
        socialData(JXR_SOCIAL_NAME);
        socialData(JXR_SOCIAL_NUMBER);
        const QString trace = m_bench->traceLines().join(QLatin1Char('\n'));
        // Only the start of each number is searched for, so partial masking is caught too, while
        // the last four digits may appear.
        for (const char *secret : {"62220200", "张三", "A1234"})
            QVERIFY2(!trace.contains(QString::fromUtf8(secret)), secret);
        // 17 is 16 digits plus the closing zero. Of the two calls in fetch, only the one with a
        // buffer may match this pattern.
        QCOMPARE(
            m_bench
                ->traceMatching(QStringLiteral("jxrReaderGetCpuCreditCardNumber\\(ptr\\) = 17 \\[\\*\\*\\*\\*5678\\]$"))
                .size(),
            1);
        // A name has no harmless part to show, so only its size is traced: 6 bytes, and 7 with the
        // closing zero.
        QCOMPARE(
            m_bench->traceMatching(QStringLiteral("jxrGetSocialCardData\\(1, ptr\\) = 7 \\[<text 6 bytes>\\]$")).size(),
            1);
        QCOMPARE(m_bench->traceMatching(QStringLiteral("jxrGetSocialCardData\\(2, ptr\\) = 10 \\[\\*\\*\\*\\*5678\\]$"))
                     .size(),
                 1);
    }

    void stopsTheCameraLibrarysIdDiscern()
    {
        // No discern is running yet, so there is nothing to stop.
        QCOMPARE(jxrStopIdCardDiscern(), -1);
        // The camera library's calls answer 1 for success, whereas the jxr calls answer 0.
        QCOMPARE(QuorlGlobal_InitIdCard(0, nullptr), 1);
        QCOMPARE(QuorlGlobal_DiscernIdCard([](int, void *) {}, nullptr), 1);
        QCOMPARE(jxrStopIdCardDiscern(), 0);
        // Answers 0 because the jxr call has already stopped the discern; that shows it reached
        // the camera library's own state.
        QCOMPARE(QuorlGlobal_StopIdCardDiscern(), 0);
        QCOMPARE(jxrStopIdCardDiscern(), -1);
        QCOMPARE(QuorlGlobal_DiscernIdCard([](int, void *) {}, nullptr), 1);
        // Closing the ID card part ends the running discern too, so the jxr stop after it finds
        // none.
        QCOMPARE(QuorlGlobal_DeinitIdCard(), 1);
        QCOMPARE(jxrStopIdCardDiscern(), -1);
        // Only the direct call above leaves this entry; the four jxr stops must not appear under
        // the camera library's name.
        QCOMPARE(m_bench->traceMatching(QStringLiteral("QuorlGlobal_StopIdCardDiscern")).size(), 1);
    }

private:
    std::unique_ptr<Bench> m_bench;
};

QTEST_GUILESS_MAIN(JxrTest)
#include "tst_jxr.moc"
