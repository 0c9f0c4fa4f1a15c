// The camera library's ID-card and magnetic-card calls on the rig's readers: one-shot reads, the
// card's texts and images, and the readers' own threads reporting each card or swipe once.
#include "CameraFixture.h"
#include "EventLog.h"
#include "jxr.h"

#include <QJsonArray>

#include <thread>

using platformtest::Bench;

namespace {

// The library calls back through a plain function pointer, so the log travels as the user pointer
// and onEvent casts it back. The object must live until the reader has stopped, as events are
// added from the reader's thread.
struct EventCallbacks : platformtest::EventLog<int>
{
    static void QUORL_CALL onEvent(int event, void *user) { static_cast<EventCallbacks *>(user)->add(event); }
};

// In the order of the library's field numbers, which start at 1: the entry at index 0 is field 1,
// the one at 14 is field 15. Dates are split into year, month and day.
const QStringList cardFields = {
    "张三", "男", "汉", "1980", "01", "02", "北京市东城区 某街1号", "110101198001020034", "北京市公安局东城分局",
    "2015", "03", "04", "2035", "03", "04"};

// The list may be shorter than 15 texts. The photo is a plain colour, which a test can find again
// in the face image.
QJsonObject idCard(const QStringList &fields, const QString &photo = QStringLiteral("#c08060"))
{
    return {{QStringLiteral("fields"), QJsonArray::fromStringList(fields)}, {QStringLiteral("photo"), photo}};
}

// Takes any JSON value, so that Null can stand for a reader with no card on it.
QJsonObject rigWithIdCard(const QJsonValue &card)
{
    return {{QStringLiteral("idReader"), QJsonObject{{QStringLiteral("card"), card}}}};
}

QJsonObject rigWithSwipe(const QJsonValue &swipe)
{
    return {{QStringLiteral("magneticReader"), QJsonObject{{QStringLiteral("swipe"), swipe}}}};
}

// A null pointer becomes a null QString, which equals an empty one in comparisons. Tests that must
// tell the two apart check the pointer itself.
QString text(const char16_t *value)
{
    return value ? QString::fromUtf16(value) : QString();
}

QStringList fieldsRead()
{
    QStringList fields;
    for (int i = 1; i <= 15; ++i)
        fields << text(QuorlGlobal_GetIdCardData(i));
    return fields;
}

// PNG keeps the pixels exact on the way through Base64. The string is the caller's to destroy,
// once it is decoded; the image handle stays with the caller of this function.
QImage imageOf(QuorlImage image)
{
    char16_t *base64 = QuorlImage_GetBase64(image, QUORL_IMAGE_FORMAT_PNG, 0);
    const QImage decoded = platformtest::imageFromBase64(base64);
    QuorlGlobal_DestroyString(base64);
    return decoded;
}

}  // namespace

class QuorlDllCardReadersTest : public CameraTestCase
{
    Q_OBJECT

private slots:
    // Follows the reader from before its initialisation to after its end: a read needs an
    // initialised reader, and the fields are gone once it is deinitialised.
    void oneShotReadGivesTheCardsFields()
    {
        bench().setRig(rigWithIdCard(idCard(cardFields)));
        QCOMPARE(QuorlGlobal_ReadIdCard(), 0);  // reader not initialised
        QCOMPARE(QuorlGlobal_InitIdCard(0, nullptr), 1);
        QCOMPARE(QuorlGlobal_ReadIdCard(), 1);
        QCOMPARE(fieldsRead(), cardFields);
        // Fields run from 1 to 15; the numbers on either side give null.
        QVERIFY(!QuorlGlobal_GetIdCardData(0));
        QVERIFY(!QuorlGlobal_GetIdCardData(16));
        QCOMPARE(QuorlGlobal_DeinitIdCard(), 1);
        QVERIFY(!QuorlGlobal_GetIdCardData(1));
        // The trace shows lengths, never the holder's name, address or number.
        for (const QString &field : {cardFields[0], cardFields[6], cardFields[7]})
            QCOMPARE(bench().traceMatching(QRegularExpression::escape(field)), QStringList());
    }

    void shortCardHasEmptyFields()
    {
        bench().setRig(rigWithIdCard(idCard({"李四", "女"})));
        QCOMPARE(QuorlGlobal_InitIdCard(0, nullptr), 1);
        QCOMPARE(QuorlGlobal_ReadIdCard(), 1);
        QStringList expected = {"李四", "女"};
        // Fields the card does not have must read as empty and not fail the read as a whole.
        while (expected.size() < 15)
            expected << QString();
        QCOMPARE(fieldsRead(), expected);
        QCOMPARE(QuorlGlobal_DeinitIdCard(), 1);
    }

    // Without a rig of its own the test finds the reader there but no card on it: the
    // initialisation works, the read returns 0, and neither texts nor images are held.
    void noCardNoRead()
    {
        QCOMPARE(QuorlGlobal_InitIdCard(0, nullptr), 1);
        QCOMPARE(QuorlGlobal_ReadIdCard(), 0);
        QVERIFY(!QuorlGlobal_GetIdCardData(1));
        QVERIFY(!QuorlGlobal_GetIdCardImage(1));
        QCOMPARE(QuorlGlobal_DeinitIdCard(), 1);
    }

    void imagesOfEachKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSize>("size");
        // A card side is 646 by 408. Two sides one above the other double the height to 816, and
        // side by side they double the width to 1292.
        QTest::newRow("face") << 1 << QSize(102, 126);
        QTest::newRow("front") << 2 << QSize(646, 408);
        QTest::newRow("back") << 3 << QSize(646, 408);
        QTest::newRow("front above back") << 4 << QSize(646, 816);
        QTest::newRow("back above front") << 5 << QSize(646, 816);
        QTest::newRow("front beside back") << 6 << QSize(1292, 408);
        QTest::newRow("back beside front") << 7 << QSize(1292, 408);
        // The invalid QSize() marks kinds for which no image is expected.
        QTest::newRow("no such kind") << 0 << QSize();
        QTest::newRow("beyond the kinds") << 8 << QSize();
    }

    void imagesOfEachKind()
    {
        QFETCH(int, kind);
        QFETCH(QSize, size);
        // Differs from the default photo colour of idCard, so finding it in the face shows that
        // this card's photo was used.
        bench().setRig(rigWithIdCard(idCard(cardFields, QStringLiteral("#2040e0"))));
        QCOMPARE(QuorlGlobal_InitIdCard(0, nullptr), 1);
        QCOMPARE(QuorlGlobal_ReadIdCard(), 1);
        QuorlImage image = QuorlGlobal_GetIdCardImage(kind);
        QCOMPARE(image != nullptr, size.isValid());
        if (image) {
            const QImage pixels = imageOf(image);
            QCOMPARE(pixels.size(), size);
            if (kind == 1)
                QVERIFY(platformtest::near(pixels.pixel(51, 46), qRgb(0x20, 0x40, 0xe0)));
            QCOMPARE(QuorlImage_Release(image), 1);
        }
        QCOMPARE(QuorlGlobal_DeinitIdCard(), 1);
    }

    // The switch affects the image alone: the read before it still succeeds.
    void failedImageIsNull()
    {
        QJsonObject rig = rigWithIdCard(idCard(cardFields));
        rig[QStringLiteral("fail")] = QJsonObject{{QStringLiteral("QuorlGlobal_GetIdCardImage"), true}};
        bench().setRig(rig);
        QCOMPARE(QuorlGlobal_InitIdCard(0, nullptr), 1);
        QCOMPARE(QuorlGlobal_ReadIdCard(), 1);
        QVERIFY(!QuorlGlobal_GetIdCardImage(1));
        QCOMPARE(QuorlGlobal_DeinitIdCard(), 1);
    }

    void discernReportsEachCardOnceFromItsOwnThread()
    {
        // Starts with no card, so the first event comes from a card laid on while the thread is
        // running.
        bench().setRig(rigWithIdCard(QJsonValue::Null));
        EventCallbacks events;
        QCOMPARE(QuorlGlobal_InitIdCard(0, nullptr), 1);
        QCOMPARE(QuorlGlobal_DiscernIdCard(EventCallbacks::onEvent, &events), 1);
        bench().rewriteRig(rigWithIdCard(idCard(cardFields)), Bench::Rewrite::Rename);
        QVERIFY(events.waitFor(1));
        QCOMPARE(events.at(0).event, 1);
        QVERIFY(events.at(0).thread != std::this_thread::get_id());
        QCOMPARE(fieldsRead(), cardFields);
        QStringList second = cardFields;
        // One changed field is enough to make it another card, which is reported anew.
        second[0] = QStringLiteral("王五");
        bench().rewriteRig(rigWithIdCard(idCard(second)), Bench::Rewrite::Rename);
        QVERIFY(events.waitFor(2));
        QCOMPARE(text(QuorlGlobal_GetIdCardData(1)), QStringLiteral("王五"));
        QCOMPARE(QuorlGlobal_StopIdCardDiscern(), 1);
        // This card differs from the last one reported, so a thread still running would have
        // reported it.
        bench().rewriteRig(rigWithIdCard(idCard(cardFields)), Bench::Rewrite::Rename);
        QTest::qWait(300);  // three rig checks: a card seen after the stop would have come
        QCOMPARE(events.size(), size_t(2));
        QCOMPARE(QuorlGlobal_DeinitIdCard(), 1);
        QCOMPARE(bench().traceMatching(QStringLiteral("callback idCard\\(1, ptr\\)$")).size(), 2);
    }

    // Stops the thread through the layer below the camera library, where 0 means success. The
    // library's own stop then returns 0, as there is nothing left to stop.
    void readerLayerStopsTheDiscernsThread()
    {
        bench().setRig(rigWithIdCard(QJsonValue::Null));
        EventCallbacks events;
        QCOMPARE(QuorlGlobal_InitIdCard(0, nullptr), 1);
        QCOMPARE(QuorlGlobal_DiscernIdCard(EventCallbacks::onEvent, &events), 1);
        QCOMPARE(jxrStopIdCardDiscern(), 0);
        bench().rewriteRig(rigWithIdCard(idCard(cardFields)), Bench::Rewrite::Rename);
        QTest::qWait(300);
        QCOMPARE(events.size(), size_t(0));
        QCOMPARE(QuorlGlobal_StopIdCardDiscern(), 0);
        QCOMPARE(QuorlGlobal_DeinitIdCard(), 1);
    }

    void swipesFireOneCallbackEach_data()
    {
        QTest::addColumn<QJsonObject>("swipe");
        QTest::addColumn<QString>("number");
        QTest::newRow("bank card") << QJsonObject{{"number", "6222020012345678"}} << QStringLiteral("6222020012345678");
        // A swipe that carries no number is still a swipe and must be reported.
        QTest::newRow("stripe without a number") << QJsonObject{{"seq", 1}} << QString();
    }

    void swipesFireOneCallbackEach()
    {
        QFETCH(QJsonObject, swipe);
        QFETCH(QString, number);
        EventCallbacks events;
        QCOMPARE(QuorlGlobal_InitMagneticCard(), 1);
        QCOMPARE(QuorlGlobal_MagneticCardReaderStart(EventCallbacks::onEvent, &events), 1);
        bench().setRig(rigWithSwipe(swipe));
        QVERIFY(events.waitFor(1));
        QVERIFY(events.at(0).thread != std::this_thread::get_id());
        const char16_t *read = QuorlGlobal_MagneticCardGetNumber();
        // Checked before the conversion because a stripe without a number has to give an empty
        // string, not null.
        QVERIFY(read);
        QCOMPARE(QString::fromUtf16(read), number);
        QTest::qWait(300);  // the same swipe is not reported again
        QCOMPARE(events.size(), size_t(1));
        QCOMPARE(QuorlGlobal_MagneticCardReaderStop(), 1);
        QCOMPARE(QuorlGlobal_DeinitMagneticCard(), 1);
        // An empty pattern matches any trace line, so the search makes sense only when there is a
        // number.
        if (!number.isEmpty())
            QCOMPARE(bench().traceMatching(number), QStringList());
    }

    // The swipe is made after the stop, and 300 ms without an event show that the thread no longer
    // looks at the reader.
    void noSwipeReportedAfterStop()
    {
        EventCallbacks events;
        QCOMPARE(QuorlGlobal_InitMagneticCard(), 1);
        QCOMPARE(QuorlGlobal_MagneticCardReaderStart(EventCallbacks::onEvent, &events), 1);
        QCOMPARE(QuorlGlobal_MagneticCardReaderStop(), 1);
        bench().setRig(rigWithSwipe(QJsonObject{{"number", "6222020012345679"}}));
        QTest::qWait(300);
        QCOMPARE(events.size(), size_t(0));
        QCOMPARE(QuorlGlobal_DeinitMagneticCard(), 1);
    }
};

QTEST_MAIN(QuorlDllCardReadersTest)
#include "tst_quorldll_cardreaders.moc"
