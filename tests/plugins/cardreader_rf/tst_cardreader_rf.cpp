// The RF card reader plug-in, loaded as a host loads it, over the simulated
// reader library: life cycle, the cards it reports and when, its getters,
// and the faults it must not repeat.
#include "callback_gate.h"
#include "callback_recorder.h"
#include "plugin_api.h"
#include "plugin_library.h"
#include "standin_plugin_test.h"

#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include <memory>
#include <thread>

using namespace quorl::plugin;
using quorl::test::CallbackRecorder;
using quorl::test::PluginLibrary;

namespace {

const QString kPlugin = QStringLiteral("cardreader_rf");
const QString kVendor = QStringLiteral("libRF668_DLL.so");
// The stand-in's reader in the rig, and the keys of its cards.
const QString kReader = QStringLiteral("rf668");
// Keys for setCard() and removeCard(). The four kinds can be on the reader at the same time, each
// under its own key.
const QString kContactCpu = QStringLiteral("contactCpu");
const QString kContactlessCpu = QStringLiteral("contactlessCpu");
const QString kM1 = QStringLiteral("m1");
const QString kMemory = QStringLiteral("memory");

using InitFn = int();
using StartFn = int(ReaderEventCallback, void*);
using GetterFn = int(char*);

// 128 bytes of card memory with the six id bytes at address 21.
QByteArray memoryCard(const QByteArray& id) {
  // The filler byte makes a read from a wrong address visible as 5A in the id. The replacement has
  // the length of what it replaces, so six id bytes take up addresses 21 to 26 and the size stays
  // 128.
  QByteArray memory(128, '\x5A');
  memory.replace(21, id.size(), id);
  return memory;
}

}  // namespace

// The helpers below reach the plug-in, the simulated reader and the call trace through fixture().
// They look an export up by name at each call, so a test can take the name from a data row.
class CardreaderRfTest : public quorl::test::StandinPluginTest {
  Q_OBJECT

 public:
  CardreaderRfTest() : StandinPluginTest(kPlugin, kVendor, "DeinitReader") { }

 private slots:
  void exportsOnlyTheReaderFamily();
  void everyExportFailsWithoutAnInstance();
  void initFailsWithoutAUsableLibrary_data();
  void initFailsWithoutAUsableLibrary();
  void entryPointsNeverCalledMayBeMissing();
  void initFailsWhenTheReaderDoesNotOpen_data();
  void initFailsWhenTheReaderDoesNotOpen();
  void useCountKeepsOneReaderOpen();
  void reportsEachKindOfCard_data();
  void reportsEachKindOfCard();
  void reportsACardAgainOnlyAfterItWasAway();
  void bothCpuCardsGiveTheContactlessId();
  void unreadableCardsAreNoCards_data();
  void unreadableCardsAreNoCards();
  void aMemoryReadFailureKeepsTheStoredId();
  void stopForgetsAllButTheContactCard();
  void startAndStopRules();
  void noCallbackAfterStopOrDeinitReturns_data();
  void noCallbackAfterStopOrDeinitReturns();

 private:
  int call(const char* name) const { return fixture().plugin().entry<InitFn>(name)(); }
  // With a null buffer the getter only reports the size it needs, terminating zero included, or -1
  // when it has no id. The tests use that as a cheap check for a stored card.
  int get(const char* name, char* buffer) const { return fixture().plugin().entry<GetterFn>(name)(buffer); }
  // The recorder is also the user pointer, which reportsEachKindOfCard compares with the one in
  // the event.
  int start(CallbackRecorder* recorder) const {
    return fixture().plugin().entry<StartFn>("ReaderStart")(CallbackRecorder::readerEvent, recorder);
  }
  // Sets one key of the stand-in's reader; an undefined value removes it.
  void setReader(const QString& key, const QJsonValue& value) const {
    fixture().rig().setVendorReaderKey(kReader, key, value);
  }
  // The rig takes the card as hex text. An empty array still sets the key, so the card is there
  // but answers nothing, which differs from removeCard().
  void setCard(const QString& kind, const QByteArray& bytes) const {
    setReader(kind, QString::fromLatin1(bytes.toHex()));
  }
  void removeCard(const QString& kind) const { setReader(kind, QJsonValue::Undefined); }
  // The forced result stays in force for each later call of that function until clearFailures().
  void forceResult(const char* function, int result) const { fixture().rig().fail(function, result); }
  // The plug-in tries the contact card once in each pass, so the number of cold resets serves as
  // the pass counter.
  int polls() const { return fixture().trace().count(QStringLiteral("RF668_CpuCardColdReset")); }
  // Lets the poll thread run `passes` more full passes over the four cards.
  bool waitForPasses(int passes) const {
    // The extra 1 makes up for a pass that is already under way. With 10 resets so far and 2
    // passes wanted the target is 13: the passes from reset 11 to 12 and from 12 to 13 are then
    // complete. If nothing is polling, the wait gives up after 10 seconds and returns false.
    const int target = polls() + passes + 1;
    return QTest::qWaitFor([&] { return polls() >= target; }, 10000);
  }
  QString text(const char* getter) const {
    return filledText([&](char* buffer) { return get(getter, buffer); });
  }
};

void CardreaderRfTest::exportsOnlyTheReaderFamily() {
  // The whole list is compared, so an export of another family would fail the test too.
  QCOMPARE(quorl::test::exportedFunctions(fixture().plugin().path()),
           QStringList({"DeinitReader", "InitReader", "ReaderGetCpuCreditCardNumber", "ReaderGetCpuId", "ReaderGetM1Id",
                        "ReaderGetMemoryId", "ReaderStart", "ReaderStop"}));
}

void CardreaderRfTest::everyExportFailsWithoutAnInstance() {
  CallbackRecorder events;
  QCOMPARE(call("DeinitReader"), -1);
  QCOMPARE(start(&events), -1);
  QCOMPARE(call("ReaderStop"), -1);
  for (const char* getter : {"ReaderGetCpuId", "ReaderGetCpuCreditCardNumber", "ReaderGetM1Id", "ReaderGetMemoryId"})
    QCOMPARE(get(getter, nullptr), -1);
  // The empty trace shows that the refused calls did not reach the reader library at all.
  QCOMPARE(fixture().trace().calls(), QStringList());
}

// An empty path means that there is no library beside the plug-in. The second row has a library
// that loads but lacks the entry point bound last, so Init has to check every binding it needs
// through to the end.
void CardreaderRfTest::initFailsWithoutAUsableLibrary_data() {
  QTest::addColumn<QString>("library");
  QTest::addColumn<QString>("logLine");
  QTest::newRow("no library") << QString() << "[1] (JXRreaderImpl::Init) load library libRF668_DLL.so failed";
  QTest::newRow("an entry point missing") << QStringLiteral(QUORL_TEST_BIN_DIR "/stubs/librf668_without_power_off.so")
                                          << "[1] (JXRreaderImpl::Init) libRF668_DLL.so lacks RF668_CpuCardPowerOff";
}

void CardreaderRfTest::initFailsWithoutAUsableLibrary() {
  QFETCH(QString, library);
  QFETCH(QString, logLine);
  checkNextInitRecovers(library, logLine, "InitReader", "ReaderGetM1Id");
}

void CardreaderRfTest::entryPointsNeverCalledMayBeMissing() {
  // Uses a plug-in copy of its own, because the library beside the fixture's plug-in has all the
  // entry points.
  const QString copyPath =
      fixture().copyWithVendor(QStringLiteral(QUORL_TEST_BIN_DIR "/stubs/librf668_without_unused.so"));
  QVERIFY(!copyPath.isEmpty());
  PluginLibrary copy(copyPath);
  QVERIFY2(copy.isLoaded(), qPrintable(copy.errorString()));

  QCOMPARE(copy.entry<InitFn>("InitReader")(), 0);
  CallbackRecorder events;
  // Start and stop run the poll and its closing calls against the reduced library. Its detect
  // calls find no card, so the M1 getter has to answer -1 afterwards.
  QCOMPARE(copy.entry<StartFn>("ReaderStart")(CallbackRecorder::readerEvent, &events), 0);
  QCOMPARE(copy.entry<InitFn>("ReaderStop")(), 0);
  QCOMPARE(copy.entry<GetterFn>("ReaderGetM1Id")(nullptr), -1);
  QCOMPARE(copy.entry<InitFn>("DeinitReader")(), 0);
  QCOMPARE(fixture().scratch().pluginLogCount(4, "(JXRreaderImpl::Init) Init reader Success"), 1);
}

// A failing open may leave the handle alone or write to it. The value 7 looks like a usable
// handle, so that row catches an Init that judges by the handle and not by the result.
void CardreaderRfTest::initFailsWhenTheReaderDoesNotOpen_data() {
  QTest::addColumn<bool>("touchesHandle");
  QTest::addColumn<int>("handleLeft");
  QTest::newRow("handle untouched") << false << 0;
  QTest::newRow("handle left at 0") << true << 0;
  QTest::newRow("handle left at 7") << true << 7;
}

void CardreaderRfTest::initFailsWhenTheReaderDoesNotOpen() {
  QFETCH(bool, touchesHandle);
  QFETCH(int, handleLeft);
  forceResult("RF668_OpenRU", 4);
  // The key is set only for the rows in which the failing open writes the handle. In the first row
  // it stays absent, which differs from a written 0.
  if (touchesHandle)
    setReader(QStringLiteral("failedOpenHandle"), handleLeft);

  QCOMPARE(call("InitReader"), -1);
  // The failed Init must not have raised the use count.
  QCOMPARE(call("DeinitReader"), -1);
  QCOMPARE(get("ReaderGetCpuId", nullptr), -1);
  // A count of 1 rules out a close as well, even when the failed open left 7 in the handle.
  QCOMPARE(fixture().trace().calls().size(), 1);  // the open, and nothing on a reader that is not there
  QVERIFY(!fixture().scratch().pluginLog().contains("Init reader Success"));

  fixture().rig().clearFailures();
  QCOMPARE(call("InitReader"), 0);
  QVERIFY(fixture().scratch().pluginLog().contains("(JXRreaderImpl::Init) Init reader Success"));
}

// The count goes 1, 2, 1 and finally 0. The reader is opened at the first step and closed at the
// last, and a start between them works on the instance that the second Init shared.
void CardreaderRfTest::useCountKeepsOneReaderOpen() {
  QCOMPARE(call("InitReader"), 0);
  QCOMPARE(call("InitReader"), 0);
  QCOMPARE(call("DeinitReader"), 0);
  setCard(kM1, QByteArray::fromHex("01020304"));
  CallbackRecorder events;
  QCOMPARE(start(&events), 0);  // the instance is still there
  QVERIFY(events.waitForCount(1));
  // The poll is still running at this point, so the last Deinit has to end it without a
  // ReaderStop.
  QCOMPARE(call("DeinitReader"), 0);
  QCOMPARE(call("DeinitReader"), -1);
  QCOMPARE(get("ReaderGetM1Id", nullptr), -1);
  QCOMPARE(fixture().trace().count("RF668_OpenRU"), 1);
  QCOMPARE(fixture().trace().count("RF668_CloseRU"), 1);
}

// The ids are the card bytes as two-digit hex with single spaces between them and none at the end.
// Both kinds of CPU card share one event and one getter. Of the memory card only the six bytes
// from address 21 may appear.
void CardreaderRfTest::reportsEachKindOfCard_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<int>("event");
  QTest::addColumn<QString>("getter");
  QTest::addColumn<QString>("id");
  QTest::newRow("contact CPU card") << kContactCpu << QByteArray::fromHex("3B8F8001804F0CA0") << kEventCpuCard
                                    << "ReaderGetCpuId"
                                    << "3B 8F 80 01 80 4F 0C A0";
  QTest::newRow("contactless CPU card") << kContactlessCpu << QByteArray::fromHex("0578807002") << kEventCpuCard
                                        << "ReaderGetCpuId"
                                        << "05 78 80 70 02";
  QTest::newRow("M1 card") << kM1 << QByteArray::fromHex("1A2B3C4D") << kEventM1Card << "ReaderGetM1Id"
                           << "1A 2B 3C 4D";
  QTest::newRow("memory card") << kMemory << memoryCard(QByteArray::fromHex("A1B2C3D4E5F6")) << kEventMemoryCard
                               << "ReaderGetMemoryId"
                               << "A1 B2 C3 D4 E5 F6";
}

void CardreaderRfTest::reportsEachKindOfCard() {
  QFETCH(QString, kind);
  QFETCH(QByteArray, bytes);
  QFETCH(int, event);
  QFETCH(QString, getter);
  QFETCH(QString, id);
  QCOMPARE(call("InitReader"), 0);
  setCard(kind, bytes);
  CallbackRecorder events;
  QCOMPARE(start(&events), 0);
  QVERIFY(events.waitForCount(1));
  // Two more passes see the same card again, which gives a repeated report the time to arrive
  // before the count is checked.
  QVERIFY(waitForPasses(2));
  QCOMPARE(events.count(), 1);  // a card that stays is reported once
  const quorl::test::RecordedEvent reported = events.events().first();
  QCOMPARE(reported.event, event);
  QCOMPARE(reported.sub, 0);
  QCOMPARE(reported.user, static_cast<void*>(&events));
  // Callbacks come from the poll thread and not from the thread that called ReaderStart.
  QVERIFY(reported.thread != std::this_thread::get_id());

  const QByteArray name = getter.toLatin1();
  // For the M1 row the id "1A 2B 3C 4D" has 11 characters, so the getter asks for 12.
  QCOMPARE(get(name, nullptr), id.size() + 1);
  QCOMPARE(text(name), id);
  // A card may fill only its own getter. The two CPU rows skip ReaderGetCpuId here, since it is
  // the getter under test.
  for (const char* other : {"ReaderGetCpuId", "ReaderGetM1Id", "ReaderGetMemoryId"})
    if (name != other)
      QCOMPARE(get(other, nullptr), -1);
  QCOMPARE(get("ReaderGetCpuCreditCardNumber", nullptr), -1);
  // Card ids stay out of the log in the clear.
  const QByteArray log = fixture().scratch().pluginLog();
  QVERIFY(!log.contains(id.toLatin1()));
  // Only the tail may be logged: for "1A 2B 3C 4D" that is "C 4D", enough to match a log line with
  // a card.
  QVERIFY(log.contains(id.right(4).toLatin1()));
}

void CardreaderRfTest::reportsACardAgainOnlyAfterItWasAway() {
  QCOMPARE(call("InitReader"), 0);
  setCard(kM1, QByteArray::fromHex("11223344"));
  CallbackRecorder events;
  QCOMPARE(start(&events), 0);
  QVERIFY(events.waitForCount(1));
  removeCard(kM1);
  // A full pass has to find the reader empty before the card returns. Without this wait the
  // removal could fall between two polls, and the same card would not be reported again.
  QVERIFY(waitForPasses(1));
  QCOMPARE(get("ReaderGetM1Id", nullptr), -1);
  setCard(kM1, QByteArray::fromHex("11223344"));
  QVERIFY(events.waitForCount(2));
  // No removal lies between the two cards. The changed id alone must count as a new card.
  setCard(kM1, QByteArray::fromHex("55667788"));  // another card at once
  QVERIFY(events.waitForCount(3));
  QVERIFY(waitForPasses(1));
  QCOMPARE(events.count(kEventM1Card, 0), 3);
  QCOMPARE(events.count(), 3);
  QCOMPARE(text("ReaderGetM1Id"), QStringLiteral("55 66 77 88"));
}

// Both cards report the same CPU event, one each, and the single CPU getter then has to choose:
// the id of the contactless card wins over 3B 00.
void CardreaderRfTest::bothCpuCardsGiveTheContactlessId() {
  QCOMPARE(call("InitReader"), 0);
  setCard(kContactCpu, QByteArray::fromHex("3B00"));
  setCard(kContactlessCpu, QByteArray::fromHex("0578"));
  CallbackRecorder events;
  QCOMPARE(start(&events), 0);
  QVERIFY(events.waitForCount(2));
  QVERIFY(waitForPasses(1));
  QCOMPARE(events.count(kEventCpuCard, 0), 2);
  QCOMPARE(text("ReaderGetCpuId"), QStringLiteral("05 78"));
}

// An empty failingCall means that the card itself gives the fault by answering with no bytes. The
// rows "after a card" first let a good card be reported, to show that its id does not survive the
// failure.
void CardreaderRfTest::unreadableCardsAreNoCards_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QByteArray>("earlierCard");  // reported before the failure; empty for none
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QByteArray>("failingCall");
  QTest::addColumn<QString>("getter");
  const QByteArray m1 = QByteArray::fromHex("11223344");
  QTest::newRow("M1 id read fails") << kM1 << QByteArray() << m1 << QByteArray("RF668_S50GetCardID") << "ReaderGetM1Id";
  QTest::newRow("M1 id read fails after a card")
      << kM1 << m1 << m1 << QByteArray("RF668_S50GetCardID") << "ReaderGetM1Id";
  QTest::newRow("contact card answers nothing")
      << kContactCpu << QByteArray() << QByteArray() << QByteArray() << "ReaderGetCpuId";
  QTest::newRow("contact card answers nothing after a card")
      << kContactCpu << QByteArray::fromHex("3B01") << QByteArray() << QByteArray() << "ReaderGetCpuId";
  QTest::newRow("contactless card answers nothing after a card")
      << kContactlessCpu << QByteArray::fromHex("0501") << QByteArray() << QByteArray() << "ReaderGetCpuId";
  QTest::newRow("memory read fails") << kMemory << QByteArray() << memoryCard(QByteArray::fromHex("010203040506"))
                                     << QByteArray("RF668_Sle4428Read") << "ReaderGetMemoryId";
}

void CardreaderRfTest::unreadableCardsAreNoCards() {
  QFETCH(QString, kind);
  QFETCH(QByteArray, earlierCard);
  QFETCH(QByteArray, bytes);
  QFETCH(QByteArray, failingCall);
  QFETCH(QString, getter);
  QCOMPARE(call("InitReader"), 0);
  CallbackRecorder events;
  // The poll starts on an empty reader, so the earlier card is reported on its own before the
  // fault comes in.
  QCOMPARE(start(&events), 0);
  const int reported = earlierCard.isEmpty() ? 0 : 1;
  if (reported) {
    setCard(kind, earlierCard);
    QVERIFY(events.waitForCount(1));
  }
  // The failure is set before the card is placed. In the other order a pass could read the card
  // properly and report it.
  if (!failingCall.isEmpty())
    forceResult(failingCall, 6);
  setCard(kind, bytes);
  QVERIFY(waitForPasses(2));
  QCOMPARE(events.count(), reported);
  // Holds for the rows with an earlier card too: the getter must not go on answering with its id.
  QCOMPARE(get(getter.toLatin1(), nullptr), -1);
}

// Differs from the M1 card, where a failed id read drops the id. While the reset of the memory
// card still works the card counts as present, so a failed read leaves the id as it was. Only a
// failing reset clears it.
void CardreaderRfTest::aMemoryReadFailureKeepsTheStoredId() {
  QCOMPARE(call("InitReader"), 0);
  setCard(kMemory, memoryCard(QByteArray::fromHex("0A0B0C0D0E0F")));
  CallbackRecorder events;
  QCOMPARE(start(&events), 0);
  QVERIFY(events.waitForCount(1));
  forceResult("RF668_Sle4428Read", 6);
  QVERIFY(waitForPasses(2));
  QCOMPARE(text("ReaderGetMemoryId"), QStringLiteral("0A 0B 0C 0D 0E 0F"));
  fixture().rig().clearFailures();
  // The failure is cleared first, so the removal is the only cause left for the id to go. A pass
  // between the two lines merely reads the same card again, and that is no new event.
  removeCard(kMemory);  // the reset fails: the card is gone
  QVERIFY(waitForPasses(1));
  QCOMPARE(get("ReaderGetMemoryId", nullptr), -1);
  QCOMPARE(events.count(), 1);
}

void CardreaderRfTest::stopForgetsAllButTheContactCard() {
  QCOMPARE(call("InitReader"), 0);
  setCard(kContactCpu, QByteArray::fromHex("3B01"));
  setCard(kContactlessCpu, QByteArray::fromHex("0501"));
  setCard(kM1, QByteArray::fromHex("01020304"));
  setCard(kMemory, memoryCard(QByteArray::fromHex("AABBCCDDEEFF")));
  CallbackRecorder events;
  QCOMPARE(start(&events), 0);
  QVERIFY(events.waitForCount(4));
  QCOMPARE(call("ReaderStop"), 0);
  // Both CPU cards are still on the reader, and the getter fails all the same.
  QCOMPARE(get("ReaderGetCpuId", nullptr), -1);  // no CPU kind after a stop
  QCOMPARE(get("ReaderGetM1Id", nullptr), -1);
  QCOMPARE(get("ReaderGetMemoryId", nullptr), -1);
  // The poll ended by halting the cards and powering the contact card off.
  for (const char* entry : {"RF668_S50Halt", "RF668_TypeA_Halt", "RF668_CpuCardPowerOff"})
    QCOMPARE(fixture().trace().count(entry), 1);

  // The same recorder goes on counting from 4. The second start reports the contactless, M1 and
  // memory cards once more, which makes 7, but not the contact card, whose id the stop keeps.
  QCOMPARE(start(&events), 0);
  QVERIFY(events.waitForCount(7));
  // Gives an eighth event time to arrive before the total is checked.
  QVERIFY(waitForPasses(2));
  QCOMPARE(events.count(), 7);
  // Two CPU events from the first run and one from the second. With two M1 and two memory events
  // the sum is 3 + 2 + 2 = 7.
  QCOMPARE(events.count(kEventCpuCard), 3);  // the contactless card again, the contact card not
  QCOMPARE(events.count(kEventM1Card), 2);
  QCOMPARE(events.count(kEventMemoryCard), 2);
}

void CardreaderRfTest::startAndStopRules() {
  QCOMPARE(call("InitReader"), 0);
  CallbackRecorder first, second;
  // A start without a callback is refused, and the failing stop after it shows that it left no
  // poll active.
  QCOMPARE(fixture().plugin().entry<StartFn>("ReaderStart")(nullptr, &first), -1);
  QCOMPARE(call("ReaderStop"), -1);
  QCOMPARE(start(&first), 0);
  QCOMPARE(start(&second), -1);
  setCard(kM1, QByteArray::fromHex("01020304"));
  // The card is placed only after the refused second start, so this event proves that the first
  // callback was not replaced.
  QVERIFY(first.waitForCount(1));  // the first callback keeps receiving
  QCOMPARE(second.count(), 0);
  QCOMPARE(call("ReaderStop"), 0);
  QCOMPARE(call("ReaderStop"), -1);
}

void CardreaderRfTest::noCallbackAfterStopOrDeinitReturns_data() {
  QTest::addColumn<QByteArray>("stop");
  QTest::newRow("ReaderStop") << QByteArray("ReaderStop");
  QTest::newRow("DeinitReader") << QByteArray("DeinitReader");
}

// Holds a callback open while the stop is called. The stop must wait for that callback and then
// return 0. A stop that returned early could let a host free its user data while the callback
// still uses it.
void CardreaderRfTest::noCallbackAfterStopOrDeinitReturns() {
  QFETCH(QByteArray, stop);
  QCOMPARE(call("InitReader"), 0);
  setCard(kM1, QByteArray::fromHex("01020304"));
  CallbackRecorder events;
  quorl::test::CallbackGate gate(events);
  QCOMPARE(start(&events), 0);
  const auto outcome = gate.stopWhileHeld([&] { return call(stop); });
  QVERIFY(outcome.waitedForCallback);
  QCOMPARE(outcome.result, 0);
  QVERIFY(outcome.callbackReturnedFirst);

  // Taken after the stop returned, so any later cold reset means that the poll outlived it.
  const int pollsAfterStop = polls();
  // A different id would be reported at once by a running poll, whereas the old card would stay
  // silent either way.
  setCard(kM1, QByteArray::fromHex("05060708"));
  QTest::qWait(400);  // over one poll period: a poll still running would report the new card
  QCOMPARE(events.count(), 1);
  QCOMPARE(polls(), pollsAfterStop);
  // Only Deinit closes the reader. After ReaderStop it stays open for the next start, so the order
  // of the closing calls is checked for this row alone.
  if (stop == "DeinitReader") {
    const QStringList calls = fixture().trace().calls();
    QVERIFY(calls.last().startsWith("RF668_CloseRU("));  // closed after the poll had ended
    QVERIFY(calls.indexOf(QRegularExpression("^RF668_CpuCardPowerOff.*")) < calls.size() - 1);
  }
}

QTEST_GUILESS_MAIN(CardreaderRfTest)
#include "tst_cardreader_rf.moc"
