// Reading cards through the ID card plug-in's exports: one-shot reads and the
// discern thread, the fields of resident and foreign cards, the photo and its
// hand-over files, the fingerprint getters, reader errors and Deinit during a read.
#include <QtTest>
#include <future>
#include <memory>
#include <thread>

#include "callback_recorder.h"
#include "card_samples.h"
#include "idcard_host.h"
#include "scratch_environment.h"

using quorl::test::CallbackRecorder;
using quorl::test::ScratchEnvironment;

namespace {

constexpr int kEventIdCard = 1;

// The default resident, whose name is the one the tests look for in field 1.
QByteArray residentCard() { return residentRecord(ResidentCard()); }

// The record of a foreign card whose units `first` to 123 are NUL.
QByteArray foreignCardCutAt(int first) {
  // Cutting at 120 clears bytes 240 to 247, the authority code. Unit 124 keeps its "I", which a
  // resident record does not have there, so the record remains that of a foreign card.
  QByteArray record = foreignRecord(ForeignCard());
  for (int unit = first; unit < 124; ++unit) {
    record[2 * unit] = '\0';
    record[2 * unit + 1] = '\0';
  }
  return record;
}

// Channels in the order in which the bitmap stores them, blue first.
struct Pixel {
  int blue, green, red;
  bool operator==(const Pixel& other) const { return blue == other.blue && green == other.green && red == other.red; }
};

// QCOMPARE finds this overload through the type's namespace and prints both pixels when they
// differ. QTest::toString allocates the text, and the caller frees it.
char* toString(const Pixel& p) {
  return QTest::toString(QStringLiteral("(%1,%2,%3)").arg(p.blue).arg(p.green).arg(p.red));
}

Pixel pixelAt(HBITMAP bitmap, int x, int y) {
  int bytesPerRow = 0;
  jxGetBitmapInfo(bitmap, nullptr, nullptr, &bytesPerRow);
  // Rows are stepped by the reported row length, not by the width, and a pixel takes 4 bytes: (8,
  // 0) starts at byte 32.
  const unsigned char* p = jxGetBitmapBits(bitmap) + y * bytesPerRow + x * 4;
  return {p[0], p[1], p[2]};
}

}  // namespace

// Reads simulated cards through the exports. Each test starts with one reader on port 1001 and an
// initialised plug-in that has not read anything yet; cleanup takes the plug-in down again and
// checks that no port and no file is left over.
class IdCardReadingTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY2(m_host.isReady(), qPrintable(m_host.errorString())); }
  void init();
  void cleanup();

  void residentFields_data();
  void residentFields();
  void fieldGetterEdges();
  void foreignCard();
  void damagedForeignRecordIsAFailedRead_data();
  void damagedForeignRecordIsAFailedRead();
  void photoIsDecodedAndWhitened();
  void undecodablePhotoKeepsTheRead();
  void fingerprintsOfACard();
  void fingerprintIndexOutOfRange_data();
  void fingerprintIndexOutOfRange();
  void cardWithoutFingerprints();
  void nothingBeforeTheFirstRead();
  void discernClearsThePreviousHolder();
  void discernCallsBackOnItsThread();
  void readOnceNeedsACard();
  void readerErrors_data();
  void readerErrors();
  void goodReadSurvivesAFailedClose();
  void deinitDuringARead();

 private:
  IdCardHost m_host;
  std::unique_ptr<ScratchEnvironment> m_env;
};

void IdCardReadingTest::init() {
  m_env = std::make_unique<ScratchEnvironment>();
  m_host.trace.clear();
  m_host.rig.clear();
  m_host.clearReader();
  m_host.winmmSimClear();
  // The reader has to be there before Init, which fails if its search finds none.
  m_host.addPort(1001, 0x90);
  QCOMPARE(m_host.InitIdCard(), 0);
}

void IdCardReadingTest::cleanup() {
  // Comes first, because Deinit waits for a running read: if a test ended with the reader step
  // still held, the loop below would not return.
  m_host.sdtSimReleaseStep();
  // Deinit is repeated until it fails, whatever number of Init calls a test has left open.
  while (m_host.DeinitIdCard() == 0) { }
  QCOMPARE(m_host.openPortCount(), 0);
  QCOMPARE(m_host.closedPortCalls(), 0);
  // Hand-over files never outlive a read.
  QCOMPARE(m_env->tempEntries(), QStringList());
  m_env.reset();
}

// The rows vary gender, nationality and the end of validity; the remaining fields are those of the
// default card.
void IdCardReadingTest::residentFields_data() {
  QTest::addColumn<QString>("gender");
  QTest::addColumn<QString>("nationality");
  QTest::addColumn<QString>("validTo");
  QTest::addColumn<QString>("genderText");
  QTest::addColumn<QString>("nationalityText");
  QTest::addColumn<QStringList>("validToFields");

  const QStringList to2039 = {"2039", "01", "05"};
  QTest::newRow("male, 汉") << "1"
                            << "01"
                            << "20390105"
                            << "男"
                            << "汉" << to2039;
  QTest::newRow("female, 蒙古") << "2"
                                << "02"
                                << "20390105"
                                << "女"
                                << "蒙古" << to2039;
  // Here and in the next row the gender is neither "1" nor "2", and the card still reads as
  // female.
  QTest::newRow("gender 0") << "0"
                            << "03"
                            << "20390105"
                            << "女"
                            << "回" << to2039;
  QTest::newRow("gender blank") << " "
                                << "56"
                                << "20390105"
                                << "女"
                                << "基诺" << to2039;
  // A code without a name gives a text that contains the code itself; 59, 97 and 98 below do have
  // names.
  QTest::newRow("code 57") << "1"
                           << "57"
                           << "20390105"
                           << "男"
                           << "未知民族：57" << to2039;
  QTest::newRow("code 59") << "1"
                           << "59"
                           << "20390105"
                           << "男"
                           << "穿青人" << to2039;
  QTest::newRow("code 97") << "1"
                           << "97"
                           << "20390105"
                           << "男"
                           << "其他" << to2039;
  QTest::newRow("code 98") << "1"
                           << "98"
                           << "20390105"
                           << "男"
                           << "外国血统中国籍人士" << to2039;
  // The end of validity may be text instead of a date. Padded to 8 units and cut into 4, 2 and 2
  // like a date, it gives the text with two blanks and then two blank parts, so these fields keep
  // their padding.
  QTest::newRow("valid for good") << "1"
                                  << "01"
                                  << "长期"
                                  << "男"
                                  << "汉" << QStringList{"长期  ", "  ", "  "};
}

void IdCardReadingTest::residentFields() {
  QFETCH(QString, gender);
  QFETCH(QString, nationality);
  QFETCH(QString, validTo);
  QFETCH(QString, genderText);
  QFETCH(QString, nationalityText);
  QFETCH(QStringList, validToFields);

  ResidentCard card;
  card.gender = gender;
  card.nationality = nationality;
  card.validTo = validTo;
  m_host.putCard(residentRecord(card), photoFile(), fingerprintData(11, 12));
  QCOMPARE(m_host.ReadIdCard(), 0);

  // Fields 1 to 12, followed by the three parts of the end of validity as 13 to 15. The blank
  // inside the card's address is gone from the result, and the padding of name, address and office
  // is dropped.
  const QStringList expected = QStringList{"张三丰",
                                           genderText,
                                           nationalityText,
                                           "1985",
                                           "07",
                                           "05",
                                           "北京市东城区景山前街4号",
                                           "11010119850705001X",
                                           "北京市公安局东城分局",
                                           "2019",
                                           "01",
                                           "05"} +
                               validToFields;
  QStringList fields;
  for (int index = 1; index <= 15; ++index)
    fields << m_host.field(index);
  QCOMPARE(fields, expected);
  // A good read plays one sound, so the play count serves the tests as a count of good reads.
  QCOMPARE(m_host.winmmSimPlayCount(), 1);
}

// Covers the return values of the field getter: the length with the final NUL for a valid index,
// even when the field is empty, and 0 for an index outside 1 to 15.
void IdCardReadingTest::fieldGetterEdges() {
  char buffer[8] = "keep";
  QCOMPARE(m_host.GetIdCardData(1, buffer), 1);  // before any read: empty
  QCOMPARE(QByteArray(buffer), QByteArray());
  m_host.putCard(residentCard(), photoFile(), fingerprintData(11, 12));
  QCOMPARE(m_host.ReadIdCard(), 0);
  // A null buffer asks for the size: three characters of three UTF-8 bytes each and the NUL make
  // 10.
  QCOMPARE(m_host.GetIdCardData(1, nullptr), int(QByteArray("张三丰").size()) + 1);
  qstrcpy(buffer, "keep");
  // A bad index must leave the buffer as it was, not empty it.
  for (int index : {0, 16, 99, -1}) {
    QCOMPARE(m_host.GetIdCardData(index, buffer), 0);
    QCOMPARE(QByteArray(buffer), QByteArray("keep"));
  }
}

// A foreign card is read with success and has a photo, but its text is not available through the
// field getter.
void IdCardReadingTest::foreignCard() {
  m_host.putCard(foreignRecord(ForeignCard()), photoFile(), fingerprintData(11, 12));
  QCOMPARE(m_host.ReadIdCard(), 0);
  // The answer is -1 for every index, even for 0 and 16, which give 0 after a resident card.
  for (int index = 0; index <= 16; ++index)
    QCOMPARE(m_host.GetIdCardData(index, nullptr), -1);
  const HBITMAP photo = m_host.GetIdCardPhoto();
  QVERIFY(photo);
  // The caller owns the bitmap it was given and has to delete it.
  jxDeleteBitmap(photo);
  QCOMPARE(m_host.winmmSimPlayCount(), 1);

  // The two name parts are logged as lengths, the card number masked, the birth date hidden.
  const QByteArray log = m_env->pluginLog();
  QVERIFY(log.contains("(JXRidcardImpl::GetResult) <5 bytes>,<4 bytes>"));
  // The card number has 15 characters: 11 are masked and the last four stay readable.
  QVERIFY(log.contains("(JXRidcardImpl::GetResult) ***********0512"));
  QVERIFY(log.contains("(JXRidcardImpl::GetResult) ********\n"));
  // The start of validity is logged in full, unlike the birth date.
  QVERIFY(log.contains("(JXRidcardImpl::GetResult) 20200101\n"));
  for (const char* personal : {"SMITH", "JOHN", "USA110085070512", "史约翰", "19850705"})
    QVERIFY2(!log.contains(personal), personal);
}

// The cuts fall inside the 60-unit name, right behind the name, and before the last field, so a
// record that lacks just its final field has to be refused too.
void IdCardReadingTest::damagedForeignRecordIsAFailedRead_data() {
  QTest::addColumn<QByteArray>("record");
  QTest::newRow("name cut short") << foreignCardCutAt(10);
  QTest::newRow("cut before the card number") << foreignCardCutAt(60);
  QTest::newRow("cut before the authority code") << foreignCardCutAt(120);
}

// A good card is read first, so that the checks can tell "kept" from "cleared" once the damaged
// one has failed.
void IdCardReadingTest::damagedForeignRecordIsAFailedRead() {
  QFETCH(QByteArray, record);
  m_host.putCard(residentCard(), photoFile(), fingerprintData(11, 12));
  QCOMPARE(m_host.ReadIdCard(), 0);
  const int decodes = m_host.decodeCount();

  m_host.putCard(record, photoFile(), fingerprintData(21, 22));
  QCOMPARE(m_host.ReadIdCard(), -1);
  // Still the sound of the first card; the failed read adds none.
  QCOMPARE(m_host.winmmSimPlayCount(), 1);
  // The record is refused before its photo goes to the decoder, so no hand-over file is made
  // either.
  QCOMPARE(m_host.decodeCount(), decodes);
  QCOMPARE(m_env->tempEntries(), QStringList());
  // The last good card stays as it was.
  QCOMPARE(m_host.field(1), QStringLiteral("张三丰"));
  int finger = 0;
  QCOMPARE(m_host.GetFingerFromIdcardFPData(1, &finger), 0);
  // 11 comes from the first card; the damaged one carries 21.
  QCOMPARE(finger, 11);

  CallbackRecorder recorder;
  QCOMPARE(m_host.DiscernIdCard(&CallbackRecorder::cardEvent, &recorder), 0);
  // The trace still holds the calls of the one-shot reads above, so the limit is set high enough
  // for the discern thread to have read the damaged card as well.
  QTRY_VERIFY(m_host.readerCalls().filter(QStringLiteral("SDT_ReadBaseFPMsg")).size() >= 4);
  QCOMPARE(m_host.StopIdCardDiscern(), 0);
  // The thread treats the damaged card like the one-shot read does: no event and no sound.
  QCOMPARE(recorder.count(), 0);
  QCOMPARE(m_host.winmmSimPlayCount(), 1);
}

void IdCardReadingTest::photoIsDecodedAndWhitened() {
  // Cells that probe the whitening limit. A pixel turns white when all three channels are above
  // 240: 241, 241, 241 does, while 241, 240, 255 and 240, 240, 240 stay as they are.
  const QVector<PhotoCell> cells = {
      {0, 0, 241, 241, 241}, {1, 0, 241, 240, 255}, {2, 0, 10, 20, 30}, {3, 0, 240, 240, 240}, {12, 15, 250, 250, 250}};
  m_host.putCard(residentCard(), photoFile(cells), fingerprintData(11, 12));
  QCOMPARE(m_host.ReadIdCard(), 0);

  // Handed over in a private folder inside the temporary folder, and gone after the read.
  const QString wltPath = m_host.lastDecodedPath();
  const QFileInfo wlt(wltPath);
  QCOMPARE(wlt.fileName(), QStringLiteral("zp.wlt"));
  QCOMPARE(QFileInfo(wlt.path()).path(), m_env->tempFolder());
  QCOMPARE(m_env->tempEntries(), QStringList());

  // Each call hands out a bitmap of its own, so both have to be deleted.
  const HBITMAP photo = m_host.GetIdCardPhoto();
  const HBITMAP copy = m_host.GetIdCardPhoto();
  QVERIFY(photo && copy && photo != copy);
  int width = 0;
  int height = 0;
  QCOMPARE(jxGetBitmapInfo(photo, &width, &height, nullptr), 0);
  // The cells are 8 pixels wide and high. The last one, column 12 and row 15, covers x from 96 and
  // y from 120, so the bitmap's edge cuts it at 102 by 126.
  QCOMPARE(width, 102);
  QCOMPARE(height, 126);
  QCOMPARE(pixelAt(photo, 0, 0), (Pixel{255, 255, 255}));
  QCOMPARE(pixelAt(photo, 8, 0), (Pixel{241, 240, 255}));
  // Still cell (2, 0): x 16 is its first column and y 7 its last row.
  QCOMPARE(pixelAt(photo, 16, 7), (Pixel{10, 20, 30}));
  QCOMPARE(pixelAt(photo, 24, 0), (Pixel{240, 240, 240}));
  QCOMPARE(pixelAt(photo, 101, 125), (Pixel{255, 255, 255}));
  // Lies in column 6, row 7, which no cell sets, and so shows the grey of the fill, 0x80.
  QCOMPARE(pixelAt(photo, 50, 60), (Pixel{128, 128, 128}));
  QCOMPARE(pixelAt(copy, 0, 0), (Pixel{255, 255, 255}));
  QCOMPARE(jxDeleteBitmap(photo), 0);
  QCOMPARE(jxDeleteBitmap(copy), 0);
}

// Data without the expected start of a photo file cannot be decoded. The decoder is tried once,
// and the read counts as good with its text and sound; just the photo is missing.
void IdCardReadingTest::undecodablePhotoKeepsTheRead() {
  m_host.putCard(residentCard(), QByteArray(1024, '\x11'), fingerprintData(11, 12));
  QCOMPARE(m_host.ReadIdCard(), 0);
  QCOMPARE(m_host.decodeCount(), 1);
  QCOMPARE(m_host.GetIdCardPhoto(), HBITMAP{nullptr});
  QCOMPARE(m_host.field(1), QStringLiteral("张三丰"));
  QCOMPARE(m_host.winmmSimPlayCount(), 1);
}

void IdCardReadingTest::fingerprintsOfACard() {
  const QByteArray data = fingerprintData(11, 12);
  m_host.putCard(residentCard(), photoFile(), data);
  QCOMPARE(m_host.ReadIdCard(), 0);

  QByteArray buffer(1024, '\0');
  int length = 0;
  // With a null buffer the call reports the length alone, so a caller can size its buffer before
  // the second call.
  QCOMPARE(m_host.GetIdcardFPData(nullptr, &length), 0);
  QCOMPARE(length, 1024);
  QCOMPARE(m_host.GetIdcardFPData(reinterpret_cast<unsigned char*>(buffer.data()), &length), 0);
  QCOMPARE(buffer, data);
  for (int which : {1, 2}) {
    QByteArray one(512, '\0');
    QCOMPARE(m_host.GetIdcardFPDataEx(which, reinterpret_cast<unsigned char*>(one.data()), &length), 0);
    QCOMPARE(length, 512);
    // The first template is bytes 0 to 511, the second 512 to 1023.
    QCOMPARE(one, data.mid((which - 1) * 512, 512));
    int finger = 0;
    QCOMPARE(m_host.GetFingerFromIdcardFPData(which, &finger), 0);
    // Finger codes are byte 5 of each template, so bytes 5 and 517 of the whole.
    QCOMPARE(finger, which == 1 ? 11 : 12);
  }
  QCOMPARE(m_env->pluginLogCount(2, "[JXRidcardImpl::Read] m_pWhichFingerHead =11"), 1);
  QCOMPARE(m_env->pluginLogCount(2, "[JXRidcardImpl::Read] m_pWhichFingerTail =12"), 1);
}

void IdCardReadingTest::fingerprintIndexOutOfRange_data() {
  QTest::addColumn<int>("which");
  QTest::newRow("0") << 0;
  QTest::newRow("3") << 3;
  QTest::newRow("-1") << -1;
}

// The two getters treat their outputs differently on a bad index: the length is set to 0, while
// the data buffer and the finger code stay untouched.
void IdCardReadingTest::fingerprintIndexOutOfRange() {
  QFETCH(int, which);
  m_host.putCard(residentCard(), photoFile(), fingerprintData(11, 12));
  QCOMPARE(m_host.ReadIdCard(), 0);
  unsigned char buffer[512] = {7};
  int length = 99;
  QCOMPARE(m_host.GetIdcardFPDataEx(which, buffer, &length), -1);
  QCOMPARE(length, 0);
  QCOMPARE(buffer[0], 7);
  int finger = 99;
  QCOMPARE(m_host.GetFingerFromIdcardFPData(which, &finger), -1);
  QCOMPARE(finger, 99);
}

// Fingerprints are optional: the read succeeds without them, and the getters then fail with a
// length of 0.
void IdCardReadingTest::cardWithoutFingerprints() {
  m_host.putCard(residentCard(), photoFile(), QByteArray());
  QCOMPARE(m_host.ReadIdCard(), 0);
  int length = 99;
  QCOMPARE(m_host.GetIdcardFPData(nullptr, &length), -1);
  QCOMPARE(length, 0);
  length = 99;
  QCOMPARE(m_host.GetIdcardFPDataEx(1, nullptr, &length), -1);
  QCOMPARE(length, 0);
  int finger = 99;
  QCOMPARE(m_host.GetFingerFromIdcardFPData(1, &finger), -1);
  // 0 here, after a card without fingerprints, but -1 when no card has been read, as the next test
  // shows.
  QCOMPARE(finger, 0);
}

// Init alone gives no data: the getters fail, with the length set to 0 and the finger code to -1.
void IdCardReadingTest::nothingBeforeTheFirstRead() {
  int length = 99;
  QCOMPARE(m_host.GetIdcardFPData(nullptr, &length), -1);
  QCOMPARE(length, 0);
  QCOMPARE(m_host.GetIdcardFPDataEx(2, nullptr, &length), -1);
  int finger = 99;
  QCOMPARE(m_host.GetFingerFromIdcardFPData(2, &finger), -1);
  QCOMPARE(finger, -1);
  QCOMPARE(m_host.GetIdCardPhoto(), HBITMAP{nullptr});
}

void IdCardReadingTest::discernClearsThePreviousHolder() {
  m_host.putCard(residentCard(), photoFile(), fingerprintData(11, 12));
  QCOMPARE(m_host.ReadIdCard(), 0);
  int user = 0;
  QCOMPARE(m_host.DiscernIdCard(nullptr, &user), -1);  // refused, yet the previous holder is gone
  // The refused call started no thread, so there is nothing to stop.
  QCOMPARE(m_host.StopIdCardDiscern(), -1);
  QCOMPARE(m_host.field(1), QString());
  QCOMPARE(m_host.GetIdCardPhoto(), HBITMAP{nullptr});
  int length = 99;
  QCOMPARE(m_host.GetIdcardFPData(nullptr, &length), -1);
  QCOMPARE(length, 0);
  QCOMPARE(m_host.GetIdcardFPDataEx(1, nullptr, &length), -1);
  int finger = 0;
  QCOMPARE(m_host.GetFingerFromIdcardFPData(1, &finger), -1);
  // The same value as before the first read: the clearing takes the plug-in back to that state.
  QCOMPARE(finger, -1);
}

void IdCardReadingTest::discernCallsBackOnItsThread() {
  m_host.putCard(residentCard(), photoFile(), fingerprintData(11, 12));
  CallbackRecorder recorder;
  // Filled by the discern thread through a callback that refers to these locals, so discerning has
  // to be stopped before they go out of scope.
  QStringList namesSeen;
  std::mutex namesMutex;
  recorder.setOnEvent([&](const quorl::test::RecordedEvent&) {
    const QString name = m_host.field(1);  // getters may be called from the callback
    std::lock_guard<std::mutex> lock(namesMutex);
    namesSeen << name;
  });
  QCOMPARE(m_host.DiscernIdCard(&CallbackRecorder::cardEvent, &recorder), 0);
  // A second start is refused while the first is running.
  QCOMPARE(m_host.DiscernIdCard(&CallbackRecorder::cardEvent, &recorder), -1);
  // Two events are awaited because the first pass differs from later ones in how it comes by its
  // port.
  QVERIFY(recorder.waitForCount(2));
  // Once this returns no further callback comes, so the names are read below without the lock.
  QCOMPARE(m_host.StopIdCardDiscern(), 0);
  QCOMPARE(m_host.StopIdCardDiscern(), -1);

  const auto events = recorder.events();
  for (const auto& event : events) {
    QCOMPARE(event.event, kEventIdCard);
    QCOMPARE(event.user, static_cast<void*>(&recorder));
    // Callbacks come from a thread other than the caller's, and the next check shows that it is
    // the same one for all events.
    QVERIFY(event.thread != std::this_thread::get_id());
    QCOMPARE(event.thread, events.first().thread);
  }
  QCOMPARE(namesSeen.size(), events.size());
  // The new card's fields are in place before the callback runs: each call saw the name.
  QCOMPARE(namesSeen.count(QStringLiteral("张三丰")), events.size());
  QCOMPARE(m_host.winmmSimPlayCount(), events.size());

  // The first pass takes over the port that Init left open; later passes open it afresh.
  const QStringList calls = m_host.readerCalls();
  // The open and the first status query belong to Init. The second query is the first pass testing
  // the port it took over, with no open in between.
  QCOMPARE(calls.mid(0, 4), (QStringList{"SDT_OpenPort(1001) = 0x90", "SDT_GetSAMStatus(1001) = 0x90",
                                         "SDT_GetSAMStatus(1001) = 0x90", "SDT_StartFindIDCard(1001) = 0x9F"}));
  // Init's open serves the first pass and each later pass adds one, so three events go with three
  // opens.
  QCOMPARE(m_host.openedPorts().size(), events.size());
  QCOMPARE(recorder.count(), events.size());  // nothing after the stop
}

void IdCardReadingTest::readOnceNeedsACard() {
  QCOMPARE(m_host.ReadIdCard(), -1);
  QCOMPARE(m_host.winmmSimPlayCount(), 0);
  // An empty reader is an ordinary result and must not fill the log with reader errors.
  QCOMPARE(m_env->pluginLogCount(2, "[SDT_"), 0);
  m_host.putCard(residentCard(), photoFile(), fingerprintData(11, 12));
  QCOMPARE(m_host.ReadIdCard(), 0);
  int rate = 0;
  int channels = 0;
  int bits = 0;
  int samples = 0;
  // Describes the sound played last: 3417 samples at 11025 per second last about 0.31 seconds.
  QCOMPARE(m_host.winmmSimLastSound(&rate, &channels, &bits, &samples), 0);
  QCOMPARE(rate, 11025);
  QCOMPARE(channels, 1);
  QCOMPARE(bits, 8);
  QCOMPARE(samples, 3417);
  m_host.takeCard();
  // The failed read is a one-shot read; starting to discern, in contrast, does clear the last
  // card.
  QCOMPARE(m_host.ReadIdCard(), -1);
  QCOMPARE(m_host.field(1), QStringLiteral("张三丰"));  // a read without a card keeps the last one
}

// Each row makes one reader step answer with an error status and names the log line expected for
// it, if there is one.
void IdCardReadingTest::readerErrors_data() {
  QTest::addColumn<QByteArray>("step");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("logLine");  // level 2; empty: not logged
  // This status just means that no card was found, so nothing is logged.
  QTest::newRow("no card") << QByteArray("SDT_StartFindIDCard") << 0x80 << QString();
  QTest::newRow("select fails") << QByteArray("SDT_SelectIDCard") << 0x81
                                << "[SDT_SelectIDCard]port 1001: SAM 选取居民身份证失败! ";
  QTest::newRow("read fails") << QByteArray("SDT_ReadBaseFPMsg") << 0x41
                              << "[SDT_ReadBaseFPMsg]port 1001: SAM  读居民身份证操作失败! ";
  QTest::newRow("unknown error") << QByteArray("SDT_ReadBaseFPMsg") << 0x24
                                 << "[SDT_ReadBaseFPMsg]port 1001: SAM 无法识别的错误! ";
  // A status with no message of its own fails the read as well, but leaves no line in the log.
  QTest::newRow("code without text") << QByteArray("SDT_SelectIDCard") << 0x42 << QString();
}

void IdCardReadingTest::readerErrors() {
  QFETCH(QByteArray, step);
  QFETCH(int, status);
  QFETCH(QString, logLine);
  m_host.putCard(residentCard(), photoFile(), fingerprintData(11, 12));
  // A card is present, so the failure can come from the forced step alone.
  m_host.rig.fail(step, status);
  QCOMPARE(m_host.ReadIdCard(), -1);
  // The read closes its port even when a step in the middle fails.
  QCOMPARE(m_host.openPortCount(), 0);
  QCOMPARE(m_host.winmmSimPlayCount(), 0);
  QCOMPARE(m_host.field(1), QString());
  // Without an expected text, the step's name in brackets must not appear in the log at any level.
  if (logLine.isEmpty())
    QVERIFY(!m_env->pluginLog().contains("[" + step + "]"));
  else
    QCOMPARE(m_env->pluginLogCount(2, logLine), 1);
}

// Closing comes after the data has been read, so its failure is logged but spoils neither the
// result nor the fields. cleanup then checks that the port is not closed a second time.
void IdCardReadingTest::goodReadSurvivesAFailedClose() {
  m_host.putCard(residentCard(), photoFile(), fingerprintData(11, 12));
  // Fails one close, the one that ends the read below.
  m_host.rig.fail("SDT_ClosePort", 0x01, 1);
  QCOMPARE(m_host.ReadIdCard(), 0);
  QCOMPARE(m_host.field(8), QStringLiteral("11010119850705001X"));
  QCOMPARE(m_host.winmmSimPlayCount(), 1);
  QCOMPARE(m_env->pluginLogCount(2, "[SDT_ClosePort]port 1001: SAM 端口打开失败/端口尚未打开/端口号不合法! "), 1);
}

// The discern thread is inside a read when Deinit comes: Deinit waits for it,
// the read's port is closed by the read itself, and no callback follows.
void IdCardReadingTest::deinitDuringARead() {
  m_host.putCard(residentCard(), photoFile(), fingerprintData(11, 12));
  // Set before discerning starts, so the thread's first read already stops in this step.
  m_host.sdtSimHoldStep("SDT_ReadBaseFPMsg");
  CallbackRecorder recorder;
  QCOMPARE(m_host.DiscernIdCard(&CallbackRecorder::cardEvent, &recorder), 0);
  // Makes sure the thread is inside the read; otherwise Deinit could come before it and the test
  // would show nothing.
  QVERIFY(m_host.sdtSimWaitHeld(5000));

  // Deinit blocks until the read is over, so it runs on a thread of its own while this one
  // releases the step.
  auto deinit = std::async(std::launch::async, [this] { return m_host.DeinitIdCard(); });
  // Still waiting after 50 ms, which shows that Deinit does not return while the read is held.
  QCOMPARE(deinit.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  m_host.sdtSimReleaseStep();
  QCOMPARE(deinit.get(), 0);

  QCOMPARE(recorder.count(), 0);
  QCOMPARE(m_host.closedPortCalls(), 0);
  QCOMPARE(m_host.openPortCount(), 0);
  // The close is the reader's last call, so nothing touches the port afterwards.
  QCOMPARE(m_host.readerCalls().last(), QStringLiteral("SDT_ClosePort(1001) = 0x90"));
  // The only Init has been undone, so there is no instance left to read with.
  QCOMPARE(m_host.ReadIdCard(), -1);
}

QTEST_GUILESS_MAIN(IdCardReadingTest)
#include "tst_idcard_reading.moc"
