// The cards the multi-function reader reports: events of each family on the
// plug-in's thread, the getters and their length rules, the ID card fields
// and photo, and what the plug-in log may show of them.
#include "callback_recorder.h"
#include "multi_reader.h"
#include "scratch_environment.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

using quorl::test::CallbackRecorder;
using quorl::test::RecordedEvent;
using quorl::test::ScratchEnvironment;

namespace {

using Settings = QList<QPair<QByteArray, QByteArray>>;
using Failures = QList<QPair<QString, int>>;  // (entry point, the result forced on it)
using EventList = QList<QPair<int, int>>;     // (event, sub); sub -1 for a card event

// Writes one key at a time and in order, so of two entries with the same key the later one stands.
// A plug-in that is already polling may run a pass between two of the writes.
void apply(const MultiReader& reader, const Settings& settings) {
  for (const auto& setting : settings)
    reader.script({{setting.first.constData(), setting.second}});
}

// Takes effect on the vendor entry points, not on the plug-in's exports: the plug-in sees the
// forced result and the test checks what it makes of it.
void forceResults(const MultiReader& reader, const Failures& failures) {
  for (const auto& failure : failures)
    reader.rig().fail(failure.first, failure.second);
}

// Starts the family with `recorder` as its callback's user value.
int startFamily(const MultiReader& reader, const QString& family, CallbackRecorder* recorder) {
  // This family reports a type and a sub type, so it takes the recorder's two-number callback; the
  // others take the one with a single event number.
  if (family == "ReaderApi")
    return reader->ReaderStart(CallbackRecorder::readerEvent, recorder);
  if (family == "MagneticCardApi")
    return reader->MagneticCardReaderStart(CallbackRecorder::cardEvent, recorder);
  if (family == "ShenZhenTongApi")
    return reader->StartShenZhenTongCard(CallbackRecorder::cardEvent, recorder);
  // Reached by "IdCardApi" and by any name not matched above.
  return reader->DiscernIdCard(CallbackRecorder::cardEvent, recorder);
}

// The blanks in contact.bankNumber are not expected back: the getter must answer "622202001234".
// Of contact.cpuId the first pair is dropped and the rest spaced, giving "12 AB ".
const Settings kContactAndSocialCard = {{"contact.present", "1"},
                                        {"contact.cpuId", "0712AB"},
                                        {"contact.bankNumber", "6222 0200 1234"},
                                        {"contact.track", "6222020012345678=2512"},
                                        {"social.present", "1"},
                                        {"social.number", "3456416612403A0039"},
                                        {"social.idNumber", "343430313032313938353037303531323334"},
                                        {"social.name", "张三丰"},
                                        {"social.sex", "1"},
                                        {"social.birth", "19850705"}};
// The one txDetail entry is what makes CpuGetRecordNumber answer 1 for this card; the contact card
// above has none.
const Settings kTypeACard = {{"typeA.present", "1"},
                             {"typeA.cpuId", "0056EF78"},
                             {"typeA.bankNumber", "6217000099998888"},
                             {"typeA.track", "6217000099998888=3012"},
                             {"typeA.txDetail", "20240101 120.00 SHOP"}};
// Name and address hold blanks that the getters must drop, and validTo is a word where a date
// could stand. Tests that need another value apply it after these settings, which replaces the
// key.
const Settings kIdCard = {{"id.present", "1"},
                          {"id.name", "张 三"},
                          {"id.sex", "男"},
                          {"id.nation", "汉"},
                          {"id.birth", "19850705"},
                          {"id.address", "某市某路 1 号"},
                          {"id.number", "440301198507051234"},
                          {"id.office", "某市公安局"},
                          {"id.validFrom", "20190105"},
                          {"id.validTo", "LONG"}};

// Reads up to the first zero byte, so the buffer must be terminated; bytes after the terminator go
// unnoticed here.
QByteArray text(const char* buffer) { return QByteArray(buffer); }

// A photo handed out by GetIdCardPhoto belongs to the caller and is released through
// jxDeleteBitmap. The smart pointer skips the deleter for null, the answer when there is no photo.
struct HBitmapDeleter {
  void operator()(JxBitmap* bitmap) const { jxDeleteBitmap(bitmap); }
};
using BitmapPtr = std::unique_ptr<JxBitmap, HBitmapDeleter>;

}  // namespace

// Each test builds its own MultiReader, so no card, forced result or init count passes from one to
// the next. Where a ScratchEnvironment is used it is declared first, and so outlives the reader
// and its plug-in. A failed check returns at once, leaving the inits still counted to the
// MultiReader destructor.
class CardReaderMultiCardsTest : public QObject {
  Q_OBJECT

 private slots:
  void eventsComeFromThePollingThread_data();
  void eventsComeFromThePollingThread();
  void getterLengthRules_data();
  void getterLengthRules();
  void readerGettersKeepTheLastCard();
  void swipeWithoutTracksRaisesNoEvent();
  void shenZhenTongRecordsStayBounded_data();
  void shenZhenTongRecordsStayBounded();
  void idCardFields_data();
  void idCardFields();
  void validToPiecesNeverCutACharacter_data();
  void validToPiecesNeverCutACharacter();
  void readIdCardAnswersZeroOrMinusOne_data();
  void readIdCardAnswersZeroOrMinusOne();
  void failedReadForgetsTheCardHolder();
  void photoIsWhitenedInAPrivateFolder();
  void readIdCardAndPollingTakeTurns();
  void overlappingCallsAndUnknownSettingsAreTraceErrors();
};

// Each row lays one family's card on the reader and names the vendor call that its polling makes,
// by which the test finds the polling thread in the trace.
void CardReaderMultiCardsTest::eventsComeFromThePollingThread_data() {
  QTest::addColumn<QString>("family");
  QTest::addColumn<Settings>("card");
  QTest::addColumn<EventList>("pass");  // the events of one polling pass, in order
  QTest::addColumn<QString>("pollEntry");
  QTest::addColumn<QByteArrayList>("secrets");  // never in the plug-in log
  // Two cards lie on the reader here, so one pass gives two events, the CPU card before the social
  // card.
  QTest::newRow("contact CPU and social card")
      << "ReaderApi" << kContactAndSocialCard << EventList{{4, 0}, {5, 0}} << "ICC_Reader_pre_PowerOn"
      << QByteArrayList{"12 AB", "6222 0200", "6222020012345678", "4PAZ9", "张三丰", "44010219850705", "男"};
  // The same event 4 as the contact card, told apart by sub 1 instead of 0.
  QTest::newRow("contactless CPU card") << "ReaderApi" << kTypeACard << EventList{{4, 1}} << "PICC_Reader_SetTypeA"
                                        << QByteArrayList{"6217000099998888", "56 EF", "SHOP"};
  QTest::newRow("M1 card") << "ReaderApi" << Settings{{"m1.present", "1"}, {"m1.uid", "DEADBEEF"}} << EventList{{2, 0}}
                           << "PICC_Reader_Request" << QByteArrayList{"DE AD"};
  // The track is needed for the event: a stripe that gives a number but no track raises none, as
  // swipeWithoutTracksRaisesNoEvent checks.
  QTest::newRow("magnetic stripe") << "MagneticCardApi"
                                   << Settings{{"mag.present", "1"},
                                               {"mag.number", "6222020012345678"},
                                               {"mag.track2", "6222020012345678=2512101"}}
                                   << EventList{{0, -1}} << "MagCardAllData"
                                   << QByteArrayList{"6222020012345678", "=2512101"};
  QTest::newRow("ShenZhenTong card") << "ShenZhenTongApi"
                                     << Settings{{"szt.present", "1"},
                                                 {"szt.number", "362123456"},
                                                 {"szt.balance", "1250"}}
                                     << EventList{{7, -1}} << "HD_ICC_GetSZTNO" << QByteArrayList{"362123456"};
  QTest::newRow("ID card") << "IdCardApi" << kIdCard << EventList{{1, -1}} << "PICC_Reader_ReadIDMsg"
                           << QByteArrayList{"440301198507051234", "张", "某市", "19850705"};
}

// Lets the card be polled for several passes, shuts the reader down, then checks the order, user
// value and thread of every recorded event and searches the log for card data.
void CardReaderMultiCardsTest::eventsComeFromThePollingThread() {
  QFETCH(QString, family);
  QFETCH(Settings, card);
  QFETCH(EventList, pass);
  QFETCH(QString, pollEntry);
  QFETCH(QByteArrayList, secrets);
  ScratchEnvironment scratch;
  MultiReader reader;
  apply(reader, card);
  QCOMPARE(reader->InitReader(), 0);
  CallbackRecorder recorder;
  QCOMPARE(startFamily(reader, family, &recorder), 0);
  QVERIFY(recorder.waitForCount(3 * pass.size()));  // a card lying there is reported on every pass
  // Matches the one InitReader, and comes before the events, the trace and the log are read.
  QCOMPARE(reader->DeinitReader(), 0);

  const QList<long> pollThreads = reader.trace().threads(pollEntry);
  QVERIFY(!pollThreads.isEmpty());
  const QVector<RecordedEvent> events = recorder.events();
  for (int i = 0; i < events.size(); ++i) {
    // The events must repeat the pass in order. With a pass of two, events 0, 2 and 4 are compared
    // with its first entry and 1, 3 and 5 with its second; a pass cut short at the end still fits.
    QCOMPARE(qMakePair(events[i].event, events[i].sub), pass[i % pass.size()]);
    QCOMPARE(events[i].user, static_cast<void*>(&recorder));
    // Two checks on two kinds of id: the event did not come on the test's own thread, and it came
    // on the very thread the trace shows making the vendor calls.
    QVERIFY(events[i].thread != std::this_thread::get_id());
    QCOMPARE(events[i].threadId, pollThreads.first());
  }
  const QByteArray log = scratch.pluginLog();
  // Shows that the log was written at all; without it the searches below would pass on an empty
  // log.
  QVERIFY(log.contains("(JXRreaderImpl::ThreadFunc) thread begin"));
  for (const QByteArray& secret : secrets)
    QVERIFY2(!log.contains(secret), secret.constData());
}

// The usual result is the byte count of the UTF-8 text plus one for the terminator, so an empty
// value answers 1. "张三丰" is three characters of three bytes each: 9 + 1 = 10. A number after the
// getter's name is its index argument.
void CardReaderMultiCardsTest::getterLengthRules_data() {
  QTest::addColumn<QString>("getter");
  QTest::addColumn<QByteArray>("expected");
  QTest::addColumn<int>("result");
  // Each pair of digits is followed by a blank, the last one too: six characters and the
  // terminator make 7.
  QTest::newRow("ReaderGetCpuId") << "ReaderGetCpuId" << QByteArray("12 AB ") << 7;
  QTest::newRow("ReaderGetCpuCreditCardNumber") << "ReaderGetCpuCreditCardNumber" << QByteArray("622202001234") << 13;
  QTest::newRow("CpuGetBankCardTrack") << "CpuGetBankCardTrack" << QByteArray("6222020012345678=2512") << 22;
  QTest::newRow("ReaderGetSocialCardData 1") << "ReaderGetSocialCardData 1" << QByteArray("张三丰") << 10;
  QTest::newRow("ReaderGetSocialCardData 2") << "ReaderGetSocialCardData 2" << QByteArray("4PAZ9") << 6;
  QTest::newRow("MagneticCardGetNumber") << "MagneticCardGetNumber" << QByteArray("6222") << 5;
  QTest::newRow("MagneticCardGetData 1") << "MagneticCardGetData 1" << QByteArray("T2") << 3;
  QTest::newRow("MagneticCardGetData 0 (empty)") << "MagneticCardGetData 0" << QByteArray() << 1;
  // The exception to the rule: the result is the bare text length, though the terminator is still
  // written. A caller that sizes a buffer by it must add one byte.
  QTest::newRow("GetShenZhenTongCardRecord (no + 1)")
      << "GetShenZhenTongCardRecord 0" << QByteArray("消费金额:200 消费终端号:010203040506 消费日期:20190722103000")
      << int(strlen("消费金额:200 消费终端号:010203040506 消费日期:20190722103000"));
  // Scripted as "张 三"; the blank is dropped before the length is taken, so 6 + 1 = 7.
  QTest::newRow("GetIdCardData 1") << "GetIdCardData 1" << QByteArray("张三") << 7;
}

// Lays a card of every family on one reader and polls all four families together, then calls the
// row's getter twice: once for the size, once for the text.
void CardReaderMultiCardsTest::getterLengthRules() {
  QFETCH(QString, getter);
  QFETCH(QByteArray, expected);
  QFETCH(int, result);
  ScratchEnvironment scratch;
  MultiReader reader;
  apply(reader, kContactAndSocialCard);
  apply(reader, kIdCard);
  apply(reader, {{"mag.present", "1"},
                 {"mag.number", "6222"},
                 {"mag.track2", "T2"},
                 {"szt.present", "1"},
                 {"szt.records", "200,010203040506,20190722103000"}});
  QCOMPARE(reader->InitReader(), 0);
  CallbackRecorder ic, magnetic, transit, id;
  QCOMPARE(startFamily(reader, "ReaderApi", &ic), 0);
  QCOMPARE(startFamily(reader, "MagneticCardApi", &magnetic), 0);
  QCOMPARE(startFamily(reader, "ShenZhenTongApi", &transit), 0);
  QCOMPARE(startFamily(reader, "IdCardApi", &id), 0);
  // Two events cover a whole pass of the reader family, the CPU card and the social card, so the
  // social values are there too. For the other families they are two passes.
  for (CallbackRecorder* recorder : {&ic, &magnetic, &transit, &id})
    QVERIFY(recorder->waitForCount(2));

  // "ReaderGetSocialCardData 1" splits into the name and index 1. A getter without a number gives
  // index 0, which its entry below does not use.
  const QString name = getter.section(' ', 0, 0);
  const int index = getter.section(' ', 1, 1).toInt();
  const QMap<QString, std::function<int(char*)>> getters = {
      {"ReaderGetCpuId", reader->ReaderGetCpuId},
      {"ReaderGetCpuCreditCardNumber", reader->ReaderGetCpuCreditCardNumber},
      {"CpuGetBankCardTrack", reader->CpuGetBankCardTrack},
      {"ReaderGetSocialCardData", [&](char* b) { return reader->ReaderGetSocialCardData(index, b); }},
      {"MagneticCardGetNumber", reader->MagneticCardGetNumber},
      {"MagneticCardGetData", [&](char* b) { return reader->MagneticCardGetData(index, b); }},
      {"GetShenZhenTongCardRecord", [&](char* b) { return reader->GetShenZhenTongCardRecord(index, b); }},
      {"GetIdCardData", [&](char* b) { return reader->GetIdCardData(index, b); }}};
  const auto call = getters.value(name);
  // A name missing from the map gives an empty function, so a misspelled row fails here instead of
  // throwing at the call.
  QVERIFY(call);
  QCOMPARE(call(nullptr), result);  // a null buffer asks for the size
  char buffer[512];
  // The filler makes every byte the getter writes visible, including one too many.
  std::memset(buffer, 'x', sizeof buffer);
  QCOMPARE(call(buffer), result);
  // Compares one byte more than the text, so the terminator is checked as well; for the empty
  // value that single byte is all there is to compare.
  QCOMPARE(QByteArray(buffer, expected.size() + 1), expected + '\0');
  QCOMPARE(buffer[expected.size() + 1], 'x');  // nothing written past the terminator
}

// Changes the cards under a running poll: contact and social card, then a contactless one, then an
// M1 card. What a later card does not bring must keep its earlier value.
void CardReaderMultiCardsTest::readerGettersKeepTheLastCard() {
  ScratchEnvironment scratch;
  MultiReader reader;
  QCOMPARE(reader->InitReader(), 0);
  char buffer[256];
  QCOMPARE(reader->ReaderGetCpuId(buffer), -1);  // no CPU card seen yet
  QCOMPARE(reader->ReaderGetMemoryId(buffer), -1);
  // Not every getter refuses when no card has been seen: the record count is 0 and the track is an
  // empty text of size 1, while the two ids answer -1.
  QCOMPARE(reader->CpuGetRecordNumber(), 0);
  QCOMPARE(reader->CpuGetBankCardTrack(buffer), 1);

  CallbackRecorder recorder;
  apply(reader, kContactAndSocialCard);
  QCOMPARE(startFamily(reader, "ReaderApi", &recorder), 0);
  QVERIFY(recorder.waitForCount(2));
  QCOMPARE(reader->ReaderGetCpuCreditCardNumber(buffer), 13);
  QCOMPARE(reader->ReaderGetCpuCreditCardNumber(nullptr), 13);  // the blanks are gone from the stored number
  QCOMPARE(reader->ReaderGetSocialCardData(3, buffer), -1);
  // The contact card was scripted without transaction details, so even the first record is out of
  // range.
  QCOMPARE(reader->CpuGetankCardRecord(0, buffer), -1);

  // The contact card goes, a contactless one comes: the CPU id follows it.
  apply(reader, {{"contact.present", "0"}, {"social.present", "0"}});
  apply(reader, kTypeACard);
  // Drops the contact card's events, so the wait below is for events raised after the change.
  recorder.clear();
  QVERIFY(recorder.waitForCount(2));
  // "0056EF78" loses its first pair and becomes "56 EF 78 ": nine characters and the terminator.
  QCOMPARE(reader->ReaderGetCpuId(buffer), 10);
  QCOMPARE(text(buffer), QByteArray("56 EF 78 "));
  QCOMPARE(reader->CpuGetRecordNumber(), 1);
  QCOMPARE(reader->CpuGetankCardRecord(0, buffer), 21);
  QCOMPARE(text(buffer), QByteArray("20240101 120.00 SHOP"));
  // One record means index 0 alone is valid.
  QCOMPARE(reader->CpuGetankCardRecord(1, buffer), -1);
  QCOMPARE(reader->ReaderGetSocialCardData(2, buffer), 6);  // the social card's values stay

  // An M1 card alone: no CPU card event, and the last CPU id stays.
  apply(reader, {{"typeA.present", "0"}, {"m1.present", "1"}});
  // An M1 event must be seen before the list is cleared; otherwise a CPU card event from a pass
  // still under way could land in the count that must be 0.
  QTRY_VERIFY(recorder.events().last().event == 2);
  recorder.clear();
  QVERIFY(recorder.waitForCount(2));
  QCOMPARE(recorder.count(4), 0);
  QCOMPARE(reader->ReaderGetCpuId(buffer), 10);
  QCOMPARE(reader->DeinitReader(), 0);
}

// A stripe with a number but no track: the number is stored for its getter, yet neither an event
// nor a log line may come of it.
void CardReaderMultiCardsTest::swipeWithoutTracksRaisesNoEvent() {
  ScratchEnvironment scratch;
  MultiReader reader;
  QCOMPARE(reader->InitMagneticCard(), 0);
  // Starts with text in it, so the empty answer shows that the getter wrote a terminator.
  char buffer[256] = "x";
  QCOMPARE(reader->MagneticCardGetData(0, buffer), 1);  // before any swipe: empty
  QCOMPARE(text(buffer), QByteArray());
  // The valid track indexes are 0 to 2; both neighbours of that range are refused.
  QCOMPARE(reader->MagneticCardGetData(3, buffer), -1);
  QCOMPARE(reader->MagneticCardGetData(-1, buffer), -1);

  apply(reader, {{"mag.present", "1"}, {"mag.number", "6222000011112222"}});
  CallbackRecorder recorder;
  QCOMPARE(startFamily(reader, "MagneticCardApi", &recorder), 0);
  // No event will come to wait for, so the test waits for the vendor call in the trace: four reads
  // of the stripe are enough chance for a wrong event.
  QTRY_VERIFY(reader.trace().count("MagCardAllData") > 3);
  // Sixteen digits and the terminator, available although no event was raised.
  QCOMPARE(reader->MagneticCardGetNumber(buffer), 17);
  // Stopped before the count is taken, so the 0 is final.
  QCOMPARE(reader->MagneticCardReaderStop(), 0);
  QCOMPARE(recorder.count(), 0);
  QVERIFY(!scratch.pluginLog().contains("Detect MagneticCard"));
  QCOMPARE(reader->DeinitMagneticCard(), 0);
}

// The number decides about the event in these rows: with the balance alone failing the card is
// still reported, with both failing it is not.
void CardReaderMultiCardsTest::shenZhenTongRecordsStayBounded_data() {
  QTest::addColumn<Failures>("failures");
  QTest::addColumn<bool>("eventExpected");
  QTest::newRow("every read succeeds") << Failures{} << true;
  QTest::newRow("balance read fails") << Failures{{"HD_ICC_GetSZTBalance", -1}} << true;
  QTest::newRow("number and balance fail") << Failures{{"HD_ICC_GetSZTBalance", -1}, {"HD_ICC_GetSZTNO", -1}} << false;
}

// Leaves one card lying through several passes and checks that its three records stay three rather
// than being added again on each pass.
void CardReaderMultiCardsTest::shenZhenTongRecordsStayBounded() {
  QFETCH(Failures, failures);
  QFETCH(bool, eventExpected);
  ScratchEnvironment scratch;
  MultiReader reader;
  QCOMPARE(reader->InitShenZhenTongCard(), 0);
  char number[32], balance[32];
  // With no card yet the call still succeeds and gives "0" for both values.
  QCOMPARE(reader->GetShenZhenTongNumber(number, balance), 0);  // before any card
  QCOMPARE(text(number), QByteArray("0"));
  QCOMPARE(text(balance), QByteArray("0"));
  // Unlike the getters with one buffer, a null here does not ask for a size; both buffers are
  // required.
  QCOMPARE(reader->GetShenZhenTongNumber(nullptr, balance), -1);
  QCOMPARE(reader->GetShenZhenTongNumber(number, nullptr), -1);

  // Records are separated by semicolons, each holding amount, terminal number and time; the second
  // has a negative amount, which must keep its sign.
  apply(reader, {{"szt.present", "1"},
                 {"szt.number", "362123456"},
                 {"szt.balance", "1250"},
                 {"szt.records", "200,010203040506,20190722103000;-50,0A0B0C0D0E0F,20200101000000;"
                                 "1,000000000001,20210101000000"}});
  forceResults(reader, failures);
  CallbackRecorder recorder;
  QCOMPARE(startFamily(reader, "ShenZhenTongApi", &recorder), 0);
  // Waits on the trace and not on the recorder, because one row expects no event. Calls forced to
  // fail are counted as well, or that row would time out.
  QTRY_VERIFY(reader.trace().count("HD_ICC_GetSZTNO") > 5);  // several passes over a card left lying there
  QCOMPARE(reader->StopShenZhenTongCard(), 0);
  QCOMPARE(recorder.count() > 0, eventExpected);
  // Holds in all three rows: the records are read even if the number and the balance are not.
  QCOMPARE(reader->GetShenZhenTongCardRecordNumber(), 3);
  char record[256];
  // Index 1 is the second record in the order scripted, so records come out as the card lists
  // them.
  QVERIFY(reader->GetShenZhenTongCardRecord(1, record) > 0);
  QCOMPARE(QString::fromUtf8(record),
           QString::fromUtf8("消费金额:-50 消费终端号:0A0B0C0D0E0F 消费日期:20200101000000"));
  QCOMPARE(reader->GetShenZhenTongCardRecord(3, record), -1);
  QCOMPARE(reader->GetShenZhenTongCardRecord(-1, record), -1);
  QCOMPARE(reader->GetShenZhenTongNumber(number, balance), 0);
  // A failed read leaves the "0" from before the card. The number is missing just in the row
  // without an event, the balance in both rows with a failure.
  QCOMPARE(text(number), QByteArray(eventExpected ? "362123456" : "0"));
  QCOMPARE(text(balance), QByteArray(failures.isEmpty() ? "1250" : "0"));
  QCOMPARE(reader->DeinitShenZhenTongCard(), 0);
}

// Indexes 1 to 15 are the fields, and dates are split into year, month and day. The birth date
// drops leading zeros, 19850705 giving "1985", "7" and "5"; the validity dates keep them, 20190105
// giving "2019", "01" and "05".
void CardReaderMultiCardsTest::idCardFields_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<QByteArray>("expected");
  QTest::addColumn<int>("result");
  QTest::newRow("name without blanks") << 1 << QByteArray("张三") << 7;
  QTest::newRow("gender") << 2 << QByteArray("男") << 4;
  QTest::newRow("nation") << 3 << QByteArray("汉") << 4;
  QTest::newRow("birth year") << 4 << QByteArray("1985") << 5;
  QTest::newRow("birth month, no leading zero") << 5 << QByteArray("7") << 2;
  QTest::newRow("birth day, no leading zero") << 6 << QByteArray("5") << 2;
  // Five characters of three bytes and one digit are 16 bytes, 17 with the terminator.
  QTest::newRow("address without blanks") << 7 << QByteArray("某市某路1号") << 17;
  QTest::newRow("number") << 8 << QByteArray("440301198507051234") << 19;
  QTest::newRow("office") << 9 << QByteArray("某市公安局") << 16;
  QTest::newRow("valid from year") << 10 << QByteArray("2019") << 5;
  QTest::newRow("valid from month as it stands") << 11 << QByteArray("01") << 3;
  QTest::newRow("valid from day as it stands") << 12 << QByteArray("05") << 3;
  QTest::newRow("valid to, a word") << 13 << QByteArray("LONG") << 5;
  // A field that exists but is empty answers 1, unlike an index out of range, which answers -1.
  QTest::newRow("valid to month, past the word") << 14 << QByteArray() << 1;
  QTest::newRow("valid to day, past the word") << 15 << QByteArray() << 1;
  QTest::newRow("index 0") << 0 << QByteArray() << -1;
  QTest::newRow("index 16") << 16 << QByteArray() << -1;
  QTest::newRow("index 99") << 99 << QByteArray() << -1;
}

void CardReaderMultiCardsTest::idCardFields() {
  QFETCH(int, index);
  QFETCH(QByteArray, expected);
  QFETCH(int, result);
  ScratchEnvironment scratch;
  MultiReader reader;
  apply(reader, kIdCard);
  QCOMPARE(reader->InitIdCard(), 0);
  QCOMPARE(reader->ReadIdCard(), 0);
  // The starting text tells a refused index from an empty field: a refusal must leave the buffer
  // as it was, an empty field overwrites it with a terminator.
  char buffer[512] = "untouched";
  QCOMPARE(reader->GetIdCardData(index, nullptr), result);
  QCOMPARE(reader->GetIdCardData(index, buffer), result);
  QCOMPARE(text(buffer), result == -1 ? QByteArray("untouched") : expected);
  QCOMPARE(reader->DeinitIdCard(), 0);
}

// A card valid for life carries a word ("长期", six bytes) where the date
// would be: it comes whole at index 13, never cut inside a character.
void CardReaderMultiCardsTest::validToPiecesNeverCutACharacter_data() {
  QTest::addColumn<QByteArray>("validTo");
  QTest::addColumn<int>("index");
  QTest::addColumn<QByteArray>("expected");
  QTest::addColumn<int>("result");
  // Cutting the word like a date, after four bytes, would split its second character, which takes
  // bytes 4 to 6. Whole, it is 6 bytes and the terminator.
  QTest::newRow("word, index 13") << QByteArray("长期") << 13 << QByteArray("长期") << 7;
  QTest::newRow("word, index 14") << QByteArray("长期") << 14 << QByteArray() << 1;
  QTest::newRow("word, index 15") << QByteArray("长期") << 15 << QByteArray() << 1;
  QTest::newRow("date, index 13") << QByteArray("20391231") << 13 << QByteArray("2039") << 5;
  QTest::newRow("date, index 14") << QByteArray("20391231") << 14 << QByteArray("12") << 3;
  QTest::newRow("date, index 15") << QByteArray("20391231") << 15 << QByteArray("31") << 3;
}

void CardReaderMultiCardsTest::validToPiecesNeverCutACharacter() {
  QFETCH(QByteArray, validTo);
  QFETCH(int, index);
  QFETCH(QByteArray, expected);
  QFETCH(int, result);
  ScratchEnvironment scratch;
  MultiReader reader;
  Settings card = kIdCard;
  // Appended behind the validTo already in the copy, and apply writes in order, so this one
  // stands. kIdCard itself is not changed.
  card.append({"id.validTo", validTo});
  apply(reader, card);
  QCOMPARE(reader->InitIdCard(), 0);
  QCOMPARE(reader->ReadIdCard(), 0);
  char buffer[512] = "untouched";
  QCOMPARE(reader->GetIdCardData(index, buffer), result);
  QCOMPARE(text(buffer), expected);
  QCOMPARE(reader->DeinitIdCard(), 0);
}

// ReadIdCard narrows the vendor's result to two answers: a positive one becomes 0, and both a
// missing card and an error such as -5 become -1.
void CardReaderMultiCardsTest::readIdCardAnswersZeroOrMinusOne_data() {
  QTest::addColumn<Settings>("reading");
  QTest::addColumn<Failures>("failures");
  QTest::addColumn<int>("result");
  QTest::newRow("card read") << Settings{{"id.present", "1"}} << Failures{} << 0;
  QTest::newRow("card read, positive vendor result")
      << Settings{{"id.present", "1"}, {"id.result", "1"}} << Failures{} << 0;
  QTest::newRow("no card") << Settings{} << Failures{} << -1;
  QTest::newRow("reader error") << Settings{} << Failures{{"PICC_Reader_ReadIDMsg", -5}} << -1;
}

void CardReaderMultiCardsTest::readIdCardAnswersZeroOrMinusOne() {
  QFETCH(Settings, reading);
  QFETCH(Failures, failures);
  QFETCH(int, result);
  ScratchEnvironment scratch;
  MultiReader reader;
  apply(reader, reading);
  forceResults(reader, failures);
  QCOMPARE(reader->InitIdCard(), 0);
  QCOMPARE(reader->ReadIdCard(), result);
  // Holds after a successful read too, so -1 from this getter can also mean that the card gave no
  // name.
  QCOMPARE(reader->GetIdCardData(1, nullptr), -1);  // the scripted card has no name
  QCOMPARE(reader->DeinitIdCard(), 0);
}

// Follows one reader through a good read, a failed one and a new holder without a photo; at no
// step may data of the earlier holder come back.
void CardReaderMultiCardsTest::failedReadForgetsTheCardHolder() {
  ScratchEnvironment scratch;
  MultiReader reader;
  apply(reader, kIdCard);
  QCOMPARE(reader->InitIdCard(), 0);
  QVERIFY(!reader->GetIdCardPhoto());  // no read yet: no photo file
  QCOMPARE(reader->ReadIdCard(), 0);
  // kIdCard sets no id.photo, yet a photo comes: a test that wants none has to say so, as the last
  // step here does.
  BitmapPtr photo(reader->GetIdCardPhoto());
  QVERIFY(photo);

  apply(reader, {{"id.present", "0"}});
  QCOMPARE(reader->ReadIdCard(), -1);
  // All fifteen fields must be gone, not just the name.
  for (int index = 1; index <= 15; ++index)
    QCOMPARE(reader->GetIdCardData(index, nullptr), -1);
  QVERIFY(!reader->GetIdCardPhoto());
  QVERIFY(scratch.pluginLogCount(2, "(JXRreaderImpl::IdCardGetPhoto)id card image not exist! ") > 0);

  // The next holder's card comes without a photo: the earlier photo is not handed out.
  apply(reader, {{"id.present", "1"}});
  // A good read with a photo first, so that there is an earlier photo which the next read could
  // wrongly leave behind.
  QCOMPARE(reader->ReadIdCard(), 0);
  apply(reader, {{"id.name", "李四"}, {"id.photo", ""}});
  QCOMPARE(reader->ReadIdCard(), 0);
  // "李四" is 6 bytes and the terminator. It shows that the new card was read, so the missing photo
  // below is not the result of a failed read.
  QCOMPARE(reader->GetIdCardData(1, nullptr), 7);
  QVERIFY(!reader->GetIdCardPhoto());
  QCOMPARE(reader->DeinitIdCard(), 0);
}

// Reads the card by polling alone, without ReadIdCard, then checks the photo's pixels and the
// temporary folder that holds its file.
void CardReaderMultiCardsTest::photoIsWhitenedInAPrivateFolder() {
  ScratchEnvironment scratch;
  MultiReader reader;
  apply(reader, kIdCard);
  // Pixels as red, green, blue. One turns white if all three values are above 240: 241,241,241
  // becomes 255,255,255, while 241,240,255 stays because its green is exactly 240.
  apply(reader, {{"id.photo", "241,241,241;241,240,255;240,240,240;10,250,250"}});
  QCOMPARE(reader->InitIdCard(), 0);
  CallbackRecorder recorder;
  QCOMPARE(startFamily(reader, "IdCardApi", &recorder), 0);
  QVERIFY(recorder.waitForCount(1));
  BitmapPtr photo(reader->GetIdCardPhoto());
  QVERIFY(photo);
  int width = 0, height = 0, bytesPerRow = 0;
  QCOMPARE(jxGetBitmapInfo(photo.get(), &width, &height, &bytesPerRow), 0);
  QCOMPARE(width, 102);
  QCOMPARE(height, 126);
  // Blue, green, red and a spare byte per pixel.
  const QByteArray firstPixels(reinterpret_cast<const char*>(jxGetBitmapBits(photo.get())), 16);
  // One pixel a line. The last shows the byte order: red 10, green 250, blue 250 is stored as fa
  // fa 0a.
  QCOMPARE(firstPixels.toHex(), QByteArray("ffffff00"
                                           "fff0f100"
                                           "f0f0f000"
                                           "fafa0a00"));

  const QStringList entries = scratch.tempEntries();
  QCOMPARE(entries.size(), 1);
  const QString folder = scratch.tempFolder() + "/" + entries.first();
  struct stat info { };
  QCOMPARE(::stat(folder.toLocal8Bit().constData(), &info), 0);
  // The mask removes the file type bits; what remains must give the owner full access and everyone
  // else none, as the folder holds a card holder's photo.
  QCOMPARE(info.st_mode & 0777, 0700u);
  QVERIFY(QFileInfo::exists(folder + "/zp.bmp"));
  QCOMPARE(reader->DeinitIdCard(), 0);
  // Ending the last init must remove the folder together with the photo in it.
  QVERIFY(scratch.tempEntries().isEmpty());
}

// Calls ReadIdCard on the test's thread while the polling thread reads the same card; the plug-in
// has to keep the two out of the vendor library at the same time.
void CardReaderMultiCardsTest::readIdCardAndPollingTakeTurns() {
  ScratchEnvironment scratch;
  MultiReader reader;
  apply(reader, kIdCard);
  // Slows the vendor call, so that two unguarded reads would be likely to overlap.
  apply(reader, {{"delay.PICC_Reader_ReadIDMsg", "2"}});
  QCOMPARE(reader->InitIdCard(), 0);
  CallbackRecorder recorder;
  QCOMPARE(startFamily(reader, "IdCardApi", &recorder), 0);
  for (int i = 0; i < 30; ++i) {
    QCOMPARE(reader->ReadIdCard(), 0);
    BitmapPtr photo(reader->GetIdCardPhoto());
    // Each round must find a photo, even though polling may be replacing it from the same card.
    QVERIFY(photo);
  }
  // Without an event from polling there would have been nothing to take turns with, and the empty
  // error list would prove nothing.
  QVERIFY(recorder.count() > 0);
  QCOMPARE(reader.trace().errors(), QStringList());  // no call while another was inside
  QCOMPARE(reader->DeinitIdCard(), 0);
}

// What the test above relies on: the stand-in reports a call that begins while
// another is inside it, and a reader setting it does not know.
void CardReaderMultiCardsTest::overlappingCallsAndUnknownSettingsAreTraceErrors() {
  MultiReader reader;
  const quorl::test::PluginLibrary standin(quorl::test::pluginFolder("cardreader_multi") + "/libSSSE32.so");
  QVERIFY2(standin.isLoaded(), qPrintable(standin.errorString()));
  const auto open = standin.entry<int(const char*)>("ICC_Reader_Open");
  const auto close = standin.entry<int(int)>("ICC_Reader_Close");
  reader.script({{"delay.ICC_Reader_Open", "300"}, {"typeA.uidd", "A1B2C3D4"}});
  // The async policy forces a separate thread; a deferred call would not start until get() and the
  // two would not overlap.
  auto first = std::async(std::launch::async, [open] { return open("USB1"); });
  // The trace notes a call on entry, so the count reaches 1 while the call is still inside.
  QTRY_COMPARE(reader.trace().count("ICC_Reader_Open"), 1);  // inside, taking its time
  const int second = open("USB1");
  // get() waits for the first call to return its handle, so neither close overlaps an open and the
  // trace gains no further error.
  QCOMPARE(close(first.get()), 0);
  QCOMPARE(close(second), 0);
  // The exact list, in order: the unknown key is reported before the overlap, and nothing else may
  // be there.
  QCOMPARE(reader.trace().errors(),
           QStringList({"ERROR reader setting ignored: ssse32 \"typeA.uidd\"",
                        "ERROR concurrent call: ICC_Reader_Open while another call is inside"}));
}

// Runs without a display, which is why the photo is examined through the jx functions and not with
// Qt's image classes for the screen.
QTEST_GUILESS_MAIN(CardReaderMultiCardsTest)
#include "tst_cardreader_multi_cards.moc"
