/*
 * Drives the ID card actions of the running service from a page client, with the card described as
 * JSON and swapped by change() during a test. The replies are checked down to the decoded photo
 * and the file on disk, and the trace of library calls shows that the reader is initialised and
 * released in pairs. A file name set through set_configValue stays pending until a read succeeds,
 * and several tests follow it from one read to the next. The discern tests also look at which
 * thread made a call. Each test ends with finish(), which gets the holder's data.
 */
#include "readerpage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

// ID card reading through the running service: one-shot reads with and without a card,
// the photo file, the layout images and the continuous discern.
class IdCardTest : public QObject
{
    Q_OBJECT
private slots:
    void readWithoutACard_data();
    void readWithoutACard();
    void readSendsTextAndPhoto();
    void readWithPhotoFile_data();
    void readWithPhotoFile();
    void layoutImages_data();
    void layoutImages();
    void imageTheLibraryCannotGive();
    void discernReportsEachCard();
    void discernThatCannotStart();
    void oneShotReadEndsTheDiscern();
};

namespace {

const QStringList holder = idCardHolder();
// Built from holder, so it must stay below it: constants of one file are initialised from top to
// bottom.
const QStringList secrets = idCardSecrets(holder);

}  // namespace

// Three actions, one failure reply. The image action also needs a layout number, here 2.
void IdCardTest::readWithoutACard_data()
{
    QTest::addColumn<QStringList>("request");
    QTest::newRow("singleReadIDCard") << QStringList{"singleReadIDCard"};
    QTest::newRow("singleReadIDCard2") << QStringList{"singleReadIDCard2"};
    QTest::newRow("getIdcardImage") << QStringList{"getIdcardImage", "2"};
}

// No card: the failure reply, and the pending name stays for the next read.
void IdCardTest::readWithoutACard()
{
    QFETCH(QStringList, request);
    ReaderCounter counter(idReader(QJsonValue::Null));
    auto page = counter.open();
    QVERIFY(page);
    // Set before the failing read, so that the second read can show whether the name survived it.
    QVERIFY(page->call(QStringLiteral("set_configValue"), {QStringLiteral("set_saveName:kept")}));
    QCOMPARE(send(*page, request), QStringList{"singleReadIDCard_readFail"});

    counter.change(idReader(card(holder)));
    const QStringList afterCard = send(*page, {QStringLiteral("singleReadIDCard2")});
    QCOMPARE(afterCard.size(), 2);
    QCOMPARE(afterCard[1], QStringLiteral("idFaceFilepath:") + counter.idFolder() + QStringLiteral("/kept.jpg"));
    QVERIFY(QFileInfo::exists(counter.idFolder() + QStringLiteral("/kept.jpg")));
    // Two reads with one init and one deinit each make four, so the failed read released the
    // reader as well.
    QCOMPARE(traceCalls(counter.rig, {"QuorlGlobal_InitIdCard", "QuorlGlobal_DeinitIdCard"}).size(), 4);
    QVERIFY(counter.finish(secrets));
}

// The text with its 15 blanks, then the photo; the pending name is used up without a file.
void IdCardTest::readSendsTextAndPhoto()
{
    // Two fields are emptied to show that a missing value keeps its blank and the later fields do
    // not move up.
    QStringList sparse = holder;
    sparse[2].clear();
    sparse[14].clear();
    ReaderCounter counter(idReader(card(sparse)));
    auto page = counter.open();
    QVERIFY(page);
    QVERIFY(page->call(QStringLiteral("set_configValue"), {QStringLiteral("set_saveName:unused")}));
    const QStringList answer = send(*page, {QStringLiteral("singleReadIDCard")});
    QCOMPARE(answer.size(), 2);
    const QString text = payload(answer[0], QStringLiteral("IDcardInfo:"));
    QCOMPARE(text, cardText(sparse));
    // Emptied fields count too, so the total is 15 + 1 = 16.
    QCOMPARE(text.count(QLatin1Char(' ')), 15 + 1);  // the address holds a blank of its own
    QVERIFY(text.endsWith(QLatin1Char(' ')));
    QCOMPARE(decodeImage(payload(answer[1], QStringLiteral("idFaceInfo:"))).size(), QSize(102, 126));

    const QStringList withFile = send(*page, {QStringLiteral("singleReadIDCard2")});
    // The first read wrote no file but still used up the name "unused", so this one falls back to
    // idface.jpg.
    QCOMPARE(withFile.last(), QStringLiteral("idFaceFilepath:") + counter.idFolder() + QStringLiteral("/idface.jpg"));
    QVERIFY(!QFileInfo::exists(counter.idFolder() + QStringLiteral("/unused.jpg")));
    QVERIFY(counter.finish(secrets));
}

// The row with the unwritable folder has an empty file name because no path is reported there. It
// still sets a pending name, so the failed save is tested with one waiting.
void IdCardTest::readWithPhotoFile_data()
{
    QTest::addColumn<QString>("pendingName");
    QTest::addColumn<bool>("writableFolder");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("no pending name") << QString() << true << "idface.jpg";
    QTest::newRow("pending name") << "abc" << true << "abc.jpg";
    QTest::newRow("folder that cannot be written") << "abc" << false << "";
}

// One reply with text, separator and photo, then the saved file's path; the name
// is used once, so the next read writes idface.jpg again.
void IdCardTest::readWithPhotoFile()
{
    QFETCH(QString, pendingName);
    QFETCH(bool, writableFolder);
    QFETCH(QString, fileName);
    ReaderCounter counter(idReader(card(holder)));
    // A folder below a plain file can never be made or written.
    const QString blocker = counter.rig.service().homeDir() + QStringLiteral("/blocker");
    // The temporary object creates the empty file and closes it at the end of the statement.
    QFile(blocker).open(QIODevice::WriteOnly);
    const QString folder = writableFolder ? counter.idFolder() : blocker + QStringLiteral("/photos");
    counter.rig.service().setIniValue(QStringLiteral("https/idinfoSavePath"), folder);
    auto page = counter.open();
    QVERIFY(page);
    if (!pendingName.isEmpty())
        QVERIFY(page->call(QStringLiteral("set_configValue"), {QStringLiteral("set_saveName:") + pendingName}));

    const QStringList answer = send(*page, {QStringLiteral("singleReadIDCard2")});
    // A photo that cannot be saved costs just the path reply; text and photo still reach the page.
    QCOMPARE(answer.size(), writableFolder ? 2 : 1);
    const QString joined = payload(answer[0], QStringLiteral("IDcardInfo:"));
    QVERIFY(joined.startsWith(cardText(holder) + QStringLiteral("8********8")));
    // Ten is the length of the separator: two eights around eight asterisks. What follows it is
    // the Base64 photo.
    const QImage photo = decodeImage(joined.mid(cardText(holder).size() + 10));
    QCOMPARE(photo.size(), QSize(102, 126));
    if (writableFolder) {
        const QString path = folder + QLatin1Char('/') + fileName;
        QCOMPARE(answer[1], QStringLiteral("idFaceFilepath:") + path);
        QCOMPARE(QImage(path).size(), QSize(102, 126));
    }

    // The same request without a new name: after "abc.jpg" the file is idface.jpg again. In the
    // unwritable folder the read again gives its single reply.
    const QStringList next = send(*page, {QStringLiteral("singleReadIDCard2")});
    if (writableFolder)
        QCOMPARE(next.last(), QStringLiteral("idFaceFilepath:") + folder + QStringLiteral("/idface.jpg"));
    else
        QCOMPARE(next.size(), 1);
    QVERIFY(counter.finish(secrets));
}

// An invalid size marks a layout that must fail. Stacked layouts are twice as high as one side (2
// x 204 = 408); those side by side are one pixel wider than two sides (2 x 323 + 1 = 647). Text
// that is no number is asked for as kind 0, while 8 goes to the library unchanged.
void IdCardTest::layoutImages_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("kindAsked");
    QTest::addColumn<QSize>("size");
    QTest::newRow("face") << "1" << 1 << QSize(98, 120);
    QTest::newRow("front") << "2" << 2 << QSize(323, 204);
    QTest::newRow("back") << "3" << 3 << QSize(323, 204);
    QTest::newRow("front above back") << "4" << 4 << QSize(323, 408);
    QTest::newRow("back above front") << "5" << 5 << QSize(323, 408);
    QTest::newRow("front beside back") << "6" << 6 << QSize(647, 204);
    QTest::newRow("back beside front") << "7" << 7 << QSize(647, 204);
    QTest::newRow("no number") << "x" << 0 << QSize();
    QTest::newRow("empty") << "" << 0 << QSize();
    QTest::newRow("a kind the reader cannot give") << "8" << 8 << QSize();
}

// Each layout scaled to its print size and saved; a kind without an image is a failed read.
void IdCardTest::layoutImages()
{
    QFETCH(QString, layout);
    QFETCH(int, kindAsked);
    QFETCH(QSize, size);
    ReaderCounter counter(idReader(card(holder)));
    auto page = counter.open();
    QVERIFY(page);
    const QStringList answer = send(*page, {QStringLiteral("getIdcardImage"), layout});
    // Checked before the result, so the failing rows also prove that the library was asked, and
    // for which kind. The closing bracket keeps kind 1 from matching a longer number.
    QVERIFY(traceCalls(counter.rig, {"QuorlGlobal_GetIdCardImage"})
                .first()
                .startsWith(QStringLiteral("QuorlGlobal_GetIdCardImage(%1)").arg(kindAsked)));
    if (!size.isValid()) {
        QCOMPARE(answer, QStringList{"singleReadIDCard_readFail"});
        // After a missing image none of the later steps may run: no scaling, no encoding, no
        // saving.
        QCOMPARE(traceCalls(counter.rig, {"QuorlImage_Resize", "QuorlImage_GetBase64", "QuorlImage_Save"}),
                 QStringList());
    } else {
        const QString path = counter.idFolder() + QStringLiteral("/idface.jpg");
        QCOMPARE(answer.size(), 3);
        QCOMPARE(answer[0], QStringLiteral("IDcardInfo:") + cardText(holder));
        QCOMPARE(decodeImage(payload(answer[1], QStringLiteral("idFaceInfo:"))).size(), size);
        QCOMPARE(answer[2], QStringLiteral("idFaceFilepath:") + path);
        // The file holds the scaled picture, the same size as the one sent to the page.
        QCOMPARE(QImage(path).size(), size);
    }
    QVERIFY(counter.finish(secrets));
}

// A read whose photo the library cannot give fails whole and hands nothing null on.
void IdCardTest::imageTheLibraryCannotGive()
{
    // The card's text can be read; just its picture fails. So a reply with the text alone would
    // show up here as an error.
    QJsonObject failingPhoto = idReader(card(holder));
    failingPhoto.insert(QStringLiteral("fail"), QJsonObject{{"QuorlGlobal_GetIdCardImage", true}});
    ReaderCounter counter(failingPhoto);
    auto page = counter.open();
    QVERIFY(page);
    for (const QString &action : {QStringLiteral("singleReadIDCard"), QStringLiteral("singleReadIDCard2")})
        QCOMPARE(send(*page, {action}), QStringList{"singleReadIDCard_readFail"});
    QCOMPARE(send(*page, {QStringLiteral("getIdcardImage"), QStringLiteral("1")}),
             QStringList{"singleReadIDCard_readFail"});
    QCOMPARE(send(*page, {QStringLiteral("startIDCard")}), QStringList{"startIDCard_success"});
    // The start succeeds and a card lies on the reader, yet without its photo nothing is reported,
    // not even the text.
    QVERIFY(staysSilent(*page));
    QCOMPARE(send(*page, {QStringLiteral("stopIDCard")}), QStringList{"stopIDCard"});
    QVERIFY(counter.finish(secrets));
}

// Start, repeat, each card laid on the reader once, stop (twice); the engine's thread
// alone replaces the stored photo.
void IdCardTest::discernReportsEachCard()
{
    // An empty reader keeps the replies to start and repeat free of card reports.
    ReaderCounter counter(idReader(QJsonValue::Null));
    auto page = counter.open();
    QVERIFY(page);
    QCOMPARE(send(*page, {QStringLiteral("startIDCard")}), QStringList{"startIDCard_success"});
    QCOMPARE(send(*page, {QStringLiteral("startIDCard")}), QStringList{"startIDCard_repeat"});
    // The repeated start was answered without a second call to the library.
    QCOMPARE(traceCalls(counter.rig, {"QuorlGlobal_DiscernIdCard"}).size(), 1);

    page->clearSignals();
    counter.change(idReader(card(holder)));
    QCOMPARE(awaitReplies(*page, 2).value(0), QStringLiteral("IDcardInfo:") + cardText(holder));
    QCOMPARE(decodeImage(payload(replies(*page)[1], QStringLiteral("idFaceInfo:"))).size(), QSize(102, 126));

    // Differs from the first holder by the name alone, which is enough to count as a new card.
    QStringList second = holder;
    second[0] = QStringLiteral("李四");
    page->clearSignals();
    counter.change(idReader(card(second)));
    QCOMPARE(awaitReplies(*page, 2).value(0), QStringLiteral("IDcardInfo:") + cardText(second));

    QCOMPARE(send(*page, {QStringLiteral("stopIDCard")}), QStringList{"stopIDCard"});
    page->clearSignals();
    counter.change(idReader(card(holder)));
    QVERIFY(staysSilent(*page));
    // A stop with nothing running gives the same reply as a real one. The trace check at the end
    // shows that the library was stopped once.
    QCOMPARE(send(*page, {QStringLiteral("stopIDCard")}), QStringList{"stopIDCard"});

    const QStringList trace = counter.rig.traceLines();
    // Takes the handle the library returned, the part after " = ": a line ending in "= image#3"
    // gives "image#3".
    const QString firstPhoto =
        traceCalls(counter.rig, {"QuorlGlobal_GetIdCardImage"}).first().section(QStringLiteral(" = "), 1);
    QVERIFY(firstPhoto.startsWith(QStringLiteral("image#")));
    // The first photo must be released on the thread that started the discern, while the check
    // below shows that the card callback runs on another. Releasing it inside the callback would
    // fail here.
    QCOMPARE(threadOf(trace, QStringLiteral("QuorlImage_Release(%1)").arg(firstPhoto)),
             threadOf(trace, QStringLiteral("QuorlGlobal_DiscernIdCard(")));
    QVERIFY(threadOf(trace, QStringLiteral("callback idCard"))
            != threadOf(trace, QStringLiteral("QuorlGlobal_DiscernIdCard(")));
    QCOMPARE(traceCalls(counter.rig, {"QuorlGlobal_StopIdCardDiscern", "QuorlGlobal_DeinitIdCard"}),
             (QStringList{"QuorlGlobal_StopIdCardDiscern() = 1", "QuorlGlobal_DeinitIdCard() = 1"}));
    QVERIFY(counter.finish(secrets));
}

// A discern that cannot start leaves the reader released; a repeated cycle leaves nothing behind.
void IdCardTest::discernThatCannotStart()
{
    QJsonObject failingDiscern = idReader(card(holder));
    failingDiscern.insert(QStringLiteral("fail"), QJsonObject{{"QuorlGlobal_DiscernIdCard", true}});
    ReaderCounter counter(failingDiscern);
    auto page = counter.open();
    QVERIFY(page);
    // Each cycle must answer "failed" and not "repeat", so a failed start may not leave the
    // discern marked as running.
    for (int cycle = 0; cycle < 3; ++cycle) {
        QCOMPARE(send(*page, {QStringLiteral("startIDCard")}), QStringList{"startIDCard_failed"});
        QCOMPARE(send(*page, {QStringLiteral("stopIDCard")}), QStringList{"stopIDCard"});
    }
    // The first cycle alone: init, a discern that returns 0, and the release that follows.
    QCOMPARE(
        traceCalls(counter.rig, {"QuorlGlobal_InitIdCard", "QuorlGlobal_DiscernIdCard", "QuorlGlobal_DeinitIdCard"})
            .mid(0, 3),
        (QStringList{"QuorlGlobal_InitIdCard(0, ptr) = 1", "QuorlGlobal_DiscernIdCard(callback, ptr) = 0",
                     "QuorlGlobal_DeinitIdCard() = 1"}));
    // Three failed starts, three releases: the stops between them add none.
    QCOMPARE(traceCalls(counter.rig, {"QuorlGlobal_DeinitIdCard"}).size(), 3);
    QVERIFY(counter.finish(secrets));
}

// A one-shot read ends the discern for good: the stops come first, later cards bring nothing.
void IdCardTest::oneShotReadEndsTheDiscern()
{
    ReaderCounter counter(idReader(card(holder)));
    auto page = counter.open();
    QVERIFY(page);
    // Looks at the first reply alone, since the card already lies on the reader and its report may
    // follow at once.
    QCOMPARE(send(*page, {QStringLiteral("startIDCard")}).value(0), QStringLiteral("startIDCard_success"));
    // One answer to the start, then the card's text and photo.
    QCOMPARE(awaitReplies(*page, 1 + 2).size(), 3);
    const int from = counter.rig.traceLines().size();
    const QStringList answer = send(*page, {QStringLiteral("singleReadIDCard")});
    QCOMPARE(answer.size(), 2);
    // The discern is stopped and released before the read initialises the reader anew, and the
    // read releases it again at its end.
    QCOMPARE(traceCalls(counter.rig,
                        {"QuorlGlobal_StopIdCardDiscern", "QuorlGlobal_DeinitIdCard", "QuorlGlobal_InitIdCard",
                         "QuorlGlobal_ReadIdCard"},
                        from),
             (QStringList{"QuorlGlobal_StopIdCardDiscern() = 1", "QuorlGlobal_DeinitIdCard() = 1",
                          "QuorlGlobal_InitIdCard(0, ptr) = 1", "QuorlGlobal_ReadIdCard() = 1",
                          "QuorlGlobal_DeinitIdCard() = 1"}));
    page->clearSignals();
    QStringList second = holder;
    second[0] = QStringLiteral("李四");
    counter.change(idReader(card(second)));
    QVERIFY(staysSilent(*page));
    QCOMPARE(send(*page, {QStringLiteral("startIDCard")}).value(0), QStringLiteral("startIDCard_success"));
    // Index 0 is the start's own answer, so the text comes at 1. It names the second holder, which
    // shows that the card laid during the silence is picked up by a new start.
    QCOMPARE(awaitReplies(*page, 1 + 2).value(1), QStringLiteral("IDcardInfo:") + cardText(second));
    QVERIFY(counter.finish(secrets));
}

QTEST_GUILESS_MAIN(IdCardTest)
#include "tst_idcard.moc"
