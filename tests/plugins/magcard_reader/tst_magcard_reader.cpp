// The magnetic stripe reader plug-in, loaded as a host loads it, over the
// simulated stripe library: life cycle, how swipe texts become tracks and a
// card number, and the faults it must not repeat.
#include "callback_gate.h"
#include "callback_recorder.h"
#include "plugin_api.h"
#include "plugin_library.h"
#include "standin_plugin_test.h"

#include <QFile>
#include <QJsonObject>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace quorl::plugin;
using quorl::test::CallbackRecorder;

namespace {

// Drives the plug-in through its exported C functions and checks three things: return codes,
// callbacks, and the calls traced at the simulated library. Most tests follow one path: Init,
// Start with a callback, a swipe placed in the rig, then a wait for the callback or for the fetch.
// The track and number getters are read after that. Callbacks come from a thread of the plug-in,
// so results are awaited with a timeout rather than read at once. Helpers in the test class wrap
// the exports and count swipes and polls from the trace.
const QString kPlugin = QStringLiteral("magcard_reader");
const QString kVendor = QStringLiteral("libLib100.so");

using InitFn = int();
using StartFn = int(CardEventCallback, void*);
using GetDataFn = int(int, char*);
using GetNumberFn = int(char*);

// A good swipe: a bank card with all three tracks, as the reader hands it out
// (a leading status character, tracks on lines of their own).
const QByteArray kGoodSwipe =
    "\x02%B6222020012345678^ZHANG/SAN^2512101?\r\n;6222020012345678=2512101?\r\n+996222020012345678=1561560000?\r\n";

// Written on the plug-in's thread and read on the test's thread, hence atomic.
std::atomic<int> g_userCalls{0};
std::atomic<void*> g_lastUser{nullptr};

// Stores the pointer before raising the count, so a test that has seen the count reach 1 is sure
// to read the matching pointer.
void rememberUser(int, void* user) {
  g_lastUser = user;
  ++g_userCalls;
}

}  // namespace

class MagcardReaderTest : public quorl::test::StandinPluginTest {
  Q_OBJECT

 public:
  MagcardReaderTest() : StandinPluginTest(kPlugin, kVendor, "DeinitMagneticCard") { }

 private slots:
  // Qt Test runs these slots in the order declared and calls a test once for each row of the slot
  // named like it plus _data. Renaming one of such a pair without the other cuts the test off from
  // its rows.
  void exportsOnlyTheMagneticCardFamily();
  void everyExportFailsWithoutAnInstance();
  void initFailsWithoutAUsableLibrary_data();
  void initFailsWithoutAUsableLibrary();
  void initFailsWhenTheOutputStaysOn();
  void useCountKeepsOneReader();
  void cutsTracksAndNumber_data();
  void cutsTracksAndNumber();
  void swipesWithoutTracksKeepTheLastGoodSwipe_data();
  void swipesWithoutTracksKeepTheLastGoodSwipe();
  void userValueComesBackUnchanged_data();
  void userValueComesBackUnchanged();
  void startAndStopRules();
  void noCallbackAfterStopOrDeinitReturns_data();
  void noCallbackAfterStopOrDeinitReturns();

 private:
  // One test object serves all slots and rows, so counts from an earlier test would linger without
  // this reset. m_swipes is left alone on purpose: starting it again would repeat sequence numbers
  // already used.
  void prepareTest() override {
    m_swipesInTest = 0;
    g_userCalls = 0;
    g_lastUser = nullptr;
  }
  // Fits only exports that take no arguments, since the entry is cast to int(): Init, Deinit and
  // Stop.
  int call(const char* name) const { return fixture().plugin().entry<InitFn>(name)(); }
  // The recorder itself travels as the user value, which lets two recorders in one test count
  // their events apart.
  int start(CallbackRecorder* recorder) const {
    return fixture().plugin().entry<StartFn>("MagneticCardReaderStart")(CallbackRecorder::cardEvent, recorder);
  }
  // A null buffer asks for the size only, terminator included; valid tracks are 0 to 2.
  int getData(int track, char* buffer) const {
    return fixture().plugin().entry<GetDataFn>("MagneticCardGetData")(track, buffer);
  }
  int getNumber(char* buffer) const { return fixture().plugin().entry<GetNumberFn>("MagneticCardGetNumber")(buffer); }
  // A new swipe on the stand-in's reader: its sequence number tells it from every earlier one.
  void swipeCard(const QByteArray& text) {
    ++m_swipesInTest;
    // Latin-1 turns each byte into one character, so the leading \x02 gets through the JSON text
    // as a single character.
    const QJsonObject swipe{{"text", QString::fromLatin1(text)}, {"seq", ++m_swipes}};
    fixture().rig().setVendorReader(QStringLiteral("lib100"), QJsonObject{{"swipe", swipe}});
  }
  // Swipes the plug-in fetched in this test.
  int fetched() const {
    // Keeps only the trace entries whose result is 0, so a poll that ended with another code is
    // not taken for a swipe.
    return fixture().trace().calls(QStringLiteral("getPlainData")).filter(QStringLiteral("getPlainData() = 0 ")).size();
  }
  // Counts every call, with or without a swipe to hand out, so it goes on rising while the reader
  // runs.
  int polls() const { return fixture().trace().count(QStringLiteral("getPlainData")); }
  // Waits until every swipe was fetched and one more poll has passed.
  bool waitUntilFetched() const {
    if (!QTest::qWaitFor([&] { return fetched() == m_swipesInTest; }, 10000))
      return false;
    // The fetch is traced before the plug-in has dealt with the text. Waiting for a further poll
    // gives a wrong callback time to show before the caller checks the count.
    const int target = polls() + 1;
    return QTest::qWaitFor([&] { return polls() >= target; }, 10000);
  }
  // A track or the number as the getters give it; null for -1.
  QString trackText(int index) const {
    return filledText([&](char* buffer) { return getData(index, buffer); });
  }
  QString cardNumber() const {
    return filledText([&](char* buffer) { return getNumber(buffer); });
  }

  int m_swipes = 0;  // over the program, as the stand-in hands each swipe out once
  int m_swipesInTest = 0;
};

void MagcardReaderTest::exportsOnlyTheMagneticCardFamily() {
  // Lists are compared entry by entry, so an extra export fails as surely as a missing one, and
  // the order counts too.
  QCOMPARE(quorl::test::exportedFunctions(fixture().plugin().path()),
           QStringList({"DeinitMagneticCard", "InitMagneticCard", "MagneticCardGetData", "MagneticCardGetNumber",
                        "MagneticCardReaderStart", "MagneticCardReaderStop"}));
}

void MagcardReaderTest::everyExportFailsWithoutAnInstance() {
  CallbackRecorder events;
  // Each call has otherwise acceptable arguments, such as a real callback and a track in range, so
  // -1 can only come from the missing instance. The empty trace shows that none of them reached
  // the library.
  QCOMPARE(call("DeinitMagneticCard"), -1);
  QCOMPARE(start(&events), -1);
  QCOMPARE(call("MagneticCardReaderStop"), -1);
  QCOMPARE(getData(0, nullptr), -1);
  QCOMPARE(getNumber(nullptr), -1);
  QCOMPARE(fixture().trace().calls(), QStringList());
}

void MagcardReaderTest::initFailsWithoutAUsableLibrary_data() {
  QTest::addColumn<QString>("library");
  QTest::addColumn<QString>("logLine");
  QTest::newRow("no library") << QString()
                              << "[1] (JXRMagneticCardImpl::InitMagneticCard) load library libLib100.so failed";
  // The message speaks of libLib100.so although the file in this row has another name.
  QTest::newRow("an entry point missing")
      << QStringLiteral(QUORL_TEST_BIN_DIR "/stubs/liblib100_without_plain_data.so")
      << "[1] (JXRMagneticCardImpl::InitMagneticCard) libLib100.so lacks getPlainData";
}

void MagcardReaderTest::initFailsWithoutAUsableLibrary() {
  QFETCH(QString, library);
  QFETCH(QString, logLine);
  checkNextInitRecovers(library, logLine, "InitMagneticCard", "MagneticCardGetNumber");
}

void MagcardReaderTest::initFailsWhenTheOutputStaysOn() {
  fixture().rig().fail("setOutputOff", 3);
  QCOMPARE(call("InitMagneticCard"), -1);
  // The failed Init must leave no instance behind, so there is nothing for Deinit to release.
  QCOMPARE(call("DeinitMagneticCard"), -1);
  QVERIFY(fixture().scratch().pluginLogMessages().contains(
      "[2] (JXRMagneticCardImpl::InitMagneticCard) setOutputOff failed"));
  // The failing call is the only one traced: Init gives up before any poll, and the refused Deinit
  // does not touch the library.
  QCOMPARE(fixture().trace().calls(), QStringList({"setOutputOff() = 3"}));
}

// The count goes 1, 2, 1, 0 over two Inits and two Deinits, and a third Deinit is refused. The
// last valid Deinit comes while the reader is still started, with no Stop before it.
void MagcardReaderTest::useCountKeepsOneReader() {
  QCOMPARE(call("InitMagneticCard"), 0);
  QCOMPARE(call("InitMagneticCard"), 0);
  QCOMPARE(call("DeinitMagneticCard"), 0);
  CallbackRecorder events;
  QCOMPARE(start(&events), 0);  // the instance is still there
  swipeCard(kGoodSwipe);
  QVERIFY(events.waitForCount(1));
  QCOMPARE(call("DeinitMagneticCard"), 0);
  QCOMPARE(call("DeinitMagneticCard"), -1);
  // With an instance this would give the size of the swiped track 1, so -1 shows that the data
  // went with the last use.
  QCOMPARE(getData(1, nullptr), -1);
  // One call for two Inits: the second only raises the count and does not set the library up
  // again.
  QCOMPARE(fixture().trace().count("setOutputOff"), 1);
  QVERIFY(fixture().scratch().pluginLogMessages().contains(
      "[4] (JXRMagneticCardImpl::InitMagneticCard) Init MagneticCard Success"));
}

// In these rows the first character is skipped, then '%', ';' and '+' open tracks 0, 1 and 2, and
// '?' closes each. The number comes from the first filled track in the order 1, 0, 2. Track 1
// gives what precedes '=', track 0 what lies between 99 and '^', track 2 what lies between 99 and
// '='.
void MagcardReaderTest::cutsTracksAndNumber_data() {
  QTest::addColumn<QByteArray>("swipe");
  QTest::addColumn<QString>("track0");
  QTest::addColumn<QString>("track1");
  QTest::addColumn<QString>("track2");
  QTest::addColumn<QString>("number");  // null: no number can be cut
  QTest::newRow("three tracks, number from track 1") << kGoodSwipe << "B6222020012345678^ZHANG/SAN^2512101"
                                                     << "6222020012345678=2512101"
                                                     << "996222020012345678=1561560000"
                                                     << "6222020012345678";
  QTest::newRow("tracks 1 and 2 only") << QByteArray("\x02;6222020012345678=2512?+996222020012345678=156?") << ""
                                       << "6222020012345678=2512"
                                       << "996222020012345678=156"
                                       << "6222020012345678";
  // Track 2 would yield 123 here, yet no number is expected: a filled track 1 settles the choice
  // even when nothing can be cut from it.
  QTest::newRow("track 1 without '='") << QByteArray("\x02;6222020012345678?+99123=4?") << ""
                                       << "6222020012345678"
                                       << "99123=4" << QString();
  QTest::newRow("track 0 with 99 before '^'")
      << QByteArray("\x02%B996222020012345678^NAME^25?") << "B996222020012345678^NAME^25"
      << ""
      << ""
      << "6222020012345678";
  // The same rule one step on: track 2 holds a number that could be cut, but track 0 is filled and
  // has no 99, so the result is none.
  QTest::newRow("track 0 without 99 wins over track 2")
      << QByteArray("\x02%B6222020012345678^NAME^25?+996222020012345678=1?") << "B6222020012345678^NAME^25"
      << ""
      << "996222020012345678=1" << QString();
  QTest::newRow("track 2 only") << QByteArray("\x02+996222020012345678=1561560000?") << ""
                                << ""
                                << "996222020012345678=1561560000"
                                << "6222020012345678";
  QTest::newRow("track 2 without '='") << QByteArray("\x02+996222020012345678?") << ""
                                       << ""
                                       << "996222020012345678" << QString();
  QTest::newRow("blanks and line breaks dropped") << QByteArray("\x02; 6222 0200\r\n 1234 5678 = 2512 ?\r\n") << ""
                                                  << "6222020012345678=2512"
                                                  << ""
                                                  << "6222020012345678";
  // The only '?' stands before the '%', so it must not be taken as the end of track 0. The row
  // also has track 1 ahead of track 0 in the text, so the order of tracks is free.
  QTest::newRow("track 0 without its end sentinel") << QByteArray("\x02;6222=25?%B99123^X") << ""
                                                    << "6222=25"
                                                    << ""
                                                    << "6222";
}

void MagcardReaderTest::cutsTracksAndNumber() {
  QFETCH(QByteArray, swipe);
  QFETCH(QString, track0);
  QFETCH(QString, track1);
  QFETCH(QString, track2);
  QFETCH(QString, number);
  QCOMPARE(call("InitMagneticCard"), 0);
  CallbackRecorder events;
  QCOMPARE(start(&events), 0);
  swipeCard(swipe);
  QVERIFY(events.waitForCount(1));
  QCOMPARE(events.events().first().event, kEventMagneticCard);
  // The event must arrive on another thread than the one that called Start.
  QVERIFY(events.events().first().thread != std::this_thread::get_id());

  const QString tracks[3] = {track0, track1, track2};
  for (int index = 0; index < 3; ++index) {
    // For example, "6222=25" has 7 characters and gives 8.
    QCOMPARE(getData(index, nullptr), tracks[index].size() + 1);  // 1 for an empty track
    QCOMPARE(trackText(index), tracks[index]);
  }
  QCOMPARE(getData(3, nullptr), -1);
  QCOMPARE(getData(-1, nullptr), -1);
  // This line tells "no number" (-1) from an empty one (1). The comparison of texts below cannot,
  // because QString treats null and empty as equal.
  QCOMPARE(getNumber(nullptr), number.isNull() ? -1 : number.size() + 1);
  QCOMPARE(cardNumber(), number);

  // Stripe contents and numbers stay out of the log (its line follows the callback).
  QTRY_VERIFY(fixture().scratch().pluginLogMessages().contains(
      "[4] (JXRMagneticCardImpl::ThreadFunc) Detect the MagneticCard"));
  const QString log = fixture().scratch().pluginLogMessages().join('\n');
  // Values of up to 4 characters are passed over: an empty text is contained in any log, and one
  // as short as "6222" could turn up by chance.
  for (const QString& secret : {track0, track1, track2, number})
    if (secret.size() > 4)
      QVERIFY2(!log.contains(secret), qPrintable(secret));
}

void MagcardReaderTest::swipesWithoutTracksKeepTheLastGoodSwipe_data() {
  QTest::addColumn<QByteArray>("swipe");
  // The literal is split because a hex escape takes in all hex digits that follow; joined, \x02
  // would swallow the card number.
  QTest::newRow("no sentinels") << QByteArray("\x02"
                                              "6222020012345678");
  QTest::newRow("start sentinel without end") << QByteArray("\x02;6222020012345678=2512");
  // With the '%' skipped as the first character, "B6222^N^1" is left, which has no start sentinel.
  QTest::newRow("sentinel only as the skipped first character") << QByteArray("%B6222^N^1");
  QTest::newRow("blanks and line breaks only") << QByteArray("\x02 \r\n \r\n");
}

void MagcardReaderTest::swipesWithoutTracksKeepTheLastGoodSwipe() {
  QFETCH(QByteArray, swipe);
  QCOMPARE(call("InitMagneticCard"), 0);
  CallbackRecorder events;
  QCOMPARE(start(&events), 0);
  swipeCard(kGoodSwipe);
  QVERIFY(events.waitForCount(1));
  swipeCard(swipe);
  // A swipe without tracks raises no callback to wait for, so the trace has to show that it was
  // fetched. Otherwise the checks below could pass before the plug-in had seen it.
  QVERIFY(waitUntilFetched());
  QCOMPARE(events.count(), 1);
  QCOMPARE(trackText(0), QStringLiteral("B6222020012345678^ZHANG/SAN^2512101"));
  QCOMPARE(trackText(1), QStringLiteral("6222020012345678=2512101"));
  QCOMPARE(trackText(2), QStringLiteral("996222020012345678=1561560000"));
  QCOMPARE(cardNumber(), QStringLiteral("6222020012345678"));
}

void MagcardReaderTest::userValueComesBackUnchanged_data() {
  // Static, because the rows keep this address after the function has returned.
  static int someValue = 0;
  QTest::addColumn<void*>("user");
  QTest::newRow("null") << static_cast<void*>(nullptr);
  QTest::newRow("a pointer") << static_cast<void*>(&someValue);
}

void MagcardReaderTest::userValueComesBackUnchanged() {
  QFETCH(void*, user);
  QCOMPARE(call("InitMagneticCard"), 0);
  // Calls the export directly, since start() would put a recorder in place of the user value under
  // test.
  QCOMPARE(fixture().plugin().entry<StartFn>("MagneticCardReaderStart")(rememberUser, user), 0);
  swipeCard(kGoodSwipe);
  QTRY_COMPARE(g_userCalls.load(), 1);
  QCOMPARE(g_lastUser.load(), user);
}

void MagcardReaderTest::startAndStopRules() {
  QCOMPARE(call("InitMagneticCard"), 0);
  CallbackRecorder first, second;
  QCOMPARE(fixture().plugin().entry<StartFn>("MagneticCardReaderStart")(nullptr, &first), -1);
  // Stop finds nothing running, so the Start refused for its null callback left no reader behind.
  QCOMPARE(call("MagneticCardReaderStop"), -1);
  QCOMPARE(start(&first), 0);
  QCOMPARE(start(&second), -1);
  swipeCard(kGoodSwipe);
  QVERIFY(first.waitForCount(1));  // the first callback keeps receiving
  // Read only after the first recorder has its event, so the swipe has been delivered and the zero
  // means something.
  QCOMPARE(second.count(), 0);
  QCOMPARE(call("MagneticCardReaderStop"), 0);
  QCOMPARE(call("MagneticCardReaderStop"), -1);
  QCOMPARE(cardNumber(), QStringLiteral("6222020012345678"));  // a stop keeps the last swipe
}

void MagcardReaderTest::noCallbackAfterStopOrDeinitReturns_data() {
  QTest::addColumn<QByteArray>("stop");
  QTest::newRow("MagneticCardReaderStop") << QByteArray("MagneticCardReaderStop");
  QTest::newRow("DeinitMagneticCard") << QByteArray("DeinitMagneticCard");
}

void MagcardReaderTest::noCallbackAfterStopOrDeinitReturns() {
  QFETCH(QByteArray, stop);
  QCOMPARE(call("InitMagneticCard"), 0);
  CallbackRecorder events;
  quorl::test::CallbackGate gate(events);
  QCOMPARE(start(&events), 0);
  swipeCard(kGoodSwipe);
  // Stop or Deinit is called while the swipe's callback is still held. It has to wait for that
  // callback to return and then succeed, so a host may free its user data once the call is back.
  const auto outcome = gate.stopWhileHeld([&] { return call(stop); });
  QVERIFY(outcome.waitedForCallback);
  QCOMPARE(outcome.result, 0);
  QVERIFY(outcome.callbackReturnedFirst);

  // Taken after the stop has returned, so any later rise means the reader is still polling.
  const int pollsAfterStop = polls();
  swipeCard(kGoodSwipe);
  QTest::qWait(400);  // over one poll period: a poll still running would fetch the swipe
  QCOMPARE(events.count(), 1);
  QCOMPARE(polls(), pollsAfterStop);
  QCOMPARE(fetched(), 1);  // the second swipe is still waiting
}

// Runs without a GUI, on a core application only. The moc output is included below because the
// Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(MagcardReaderTest)
#include "tst_magcard_reader.moc"
