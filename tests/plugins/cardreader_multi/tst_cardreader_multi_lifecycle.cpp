// The multi-function card reader plug-in loaded as a host loads it: use
// count, load failures, family start and stop, the polling thread, Deinit
// while polling, and a second plug-in with the same names in the process.
#include "callback_recorder.h"
#include "multi_reader.h"
#include "plugin_copy.h"
#include "plugin_library.h"
#include "scratch_environment.h"
#include "thread_creation_failure.h"

#include <QFile>
#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>

using quorl::test::CallbackRecorder;
using quorl::test::PluginLibrary;
using quorl::test::ScratchEnvironment;

namespace {

// These codes are compared with RecordedEvent::event through Family::event. The ID card family has
// no constant here: family() gives it the plain value 1.
constexpr int kEventMagneticCard = 0;
constexpr int kEventM1Card = 2;
constexpr int kEventShenZhenTong = 7;

using LifeCall = int (*)();

// Turns an export name from a data row into the function to call. The name must be one of the
// eight keys: value() gives a null pointer for anything else, and useCountIsSharedAcrossFamilies
// calls the result at once.
LifeCall lifeCall(const MultiReader& reader, const QString& name) {
  const QMap<QString, LifeCall> calls = {
      {"InitIdCard", reader->InitIdCard},     {"InitMagneticCard", reader->InitMagneticCard},
      {"InitReader", reader->InitReader},     {"InitShenZhenTongCard", reader->InitShenZhenTongCard},
      {"DeinitIdCard", reader->DeinitIdCard}, {"DeinitMagneticCard", reader->DeinitMagneticCard},
      {"DeinitReader", reader->DeinitReader}, {"DeinitShenZhenTongCard", reader->DeinitShenZhenTongCard}};
  return calls.value(name);
}

// One family's start and stop exports, with a card of that family on the reader.
struct Family {
  // Gets the recorder as its argument and hands it to the plug-in as the user pointer, so a test
  // can tell from an event which start it belongs to.
  std::function<int(CallbackRecorder*)> start;
  std::function<int()> stop;
  // Key and value pairs for MultiReader::script() that put a card of this family on the simulated
  // reader.
  QList<std::pair<const char*, QByteArray>> card;
  int event;
};

// Builds the description from the row name. The lambdas hold the reader by reference, so the
// Family must not outlive the MultiReader it was made from. ReaderApi is the odd one out: it
// reports through readerEvent, while the other three use cardEvent. The last return takes whatever
// name is left, which is ShenZhenTongApi for the rows of addFamilyRows().
Family family(const MultiReader& reader, const QString& name) {
  if (name == "IdCardApi")
    return {[&reader](CallbackRecorder* r) { return reader->DiscernIdCard(CallbackRecorder::cardEvent, r); },
            [&reader] { return reader->StopIdCardDiscern(); },
            {{"id.present", "1"}, {"id.name", "TEST"}},
            1};
  if (name == "ReaderApi")
    return {[&reader](CallbackRecorder* r) { return reader->ReaderStart(CallbackRecorder::readerEvent, r); },
            [&reader] { return reader->ReaderStop(); },
            {{"m1.present", "1"}},
            kEventM1Card};
  if (name == "MagneticCardApi")
    return {[&reader](CallbackRecorder* r) { return reader->MagneticCardReaderStart(CallbackRecorder::cardEvent, r); },
            [&reader] { return reader->MagneticCardReaderStop(); },
            {{"mag.present", "1"}, {"mag.track2", "TRACK"}},
            kEventMagneticCard};
  return {[&reader](CallbackRecorder* r) { return reader->StartShenZhenTongCard(CallbackRecorder::cardEvent, r); },
          [&reader] { return reader->StopShenZhenTongCard(); },
          {{"szt.present", "1"}},
          kEventShenZhenTong};
}

// Gives one row per family, with names that family() must recognise. A new family needs a row here
// and a branch there, or it ends up in the final return of family().
void addFamilyRows() {
  QTest::addColumn<QString>("familyName");
  for (const char* name : {"IdCardApi", "ReaderApi", "MagneticCardApi", "ShenZhenTongApi"})
    QTest::newRow(name) << QString(name);
}

// Passes the pairs one at a time, so each script() call sets a single key.
void scriptCard(const MultiReader& reader, const Family& f) {
  for (const auto& [key, value] : f.card)
    reader.script({{key, value}});
}

// Counts callbacks that arrive after `closed` was set.
struct LateCallbacks {
  // Set by the test thread once a stop or Deinit has returned and read by the callbacks on the
  // polling thread, hence atomic.
  std::atomic<bool> closed{false};
  std::atomic<int> late{0};
  // The handler keeps a pointer to this object, so the object has to live as long as the recorder
  // can still get events. The flag is read when a callback begins: one that began before closed
  // was set is not late, however long it then runs.
  void watch(CallbackRecorder& recorder) {
    recorder.setOnEvent([this](const quorl::test::RecordedEvent&) {
      if (closed)
        ++late;
    });
  }
};

}  // namespace

// The tests that load the plug-in create the ScratchEnvironment before the MultiReader. Locals are
// destroyed in reverse order, so the environment is still in place while the reader goes. With a
// reader per test, none of them relies on a use count or a running family from another.
class CardReaderMultiLifecycleTest : public QObject {
  Q_OBJECT

 private slots:
  void exportsExactlyItsFamilies();
  void useCountIsSharedAcrossFamilies_data();
  void useCountIsSharedAcrossFamilies();
  void exportsFailWithoutAnInstance();
  void initFailures_data();
  void initFailures();
  void secondStartFailsAndStopNeedsAnActiveFamily_data();
  void secondStartFailsAndStopNeedsAnActiveFamily();
  void magneticStopTimesOutOnlyAsTheLastFamily();
  void failedThreadCreationFailsTheStart();
  void deinitWhilePolling_data();
  void deinitWhilePolling();
  void stoppedFamilyGetsNoCallbackAfterItsStop();
  void twoPluginsWithTheSameNamesDoNotMix();
};

void CardReaderMultiLifecycleTest::exportsExactlyItsFamilies() {
  // Compares the whole list, so an extra export fails the test just as a missing one does.
  QCOMPARE(quorl::test::exportedFunctions(quorl::test::pluginPath("cardreader_multi")), multiReaderExports());
}

// The rows mix the families on purpose. In "reader, magnetic" the first Deinit is that of the
// ShenZhenTong card, which was never initialised, and it must still take one from the common
// count.
void CardReaderMultiLifecycleTest::useCountIsSharedAcrossFamilies_data() {
  QTest::addColumn<QString>("firstInit");
  QTest::addColumn<QString>("secondInit");
  QTest::addColumn<QString>("firstDeinit");
  QTest::addColumn<QString>("secondDeinit");
  QTest::newRow("reader, ID card") << "InitReader"
                                   << "InitIdCard"
                                   << "DeinitIdCard"
                                   << "DeinitReader";
  QTest::newRow("reader, magnetic") << "InitReader"
                                    << "InitMagneticCard"
                                    << "DeinitShenZhenTongCard"
                                    << "DeinitMagneticCard";
  QTest::newRow("same family twice") << "InitShenZhenTongCard"
                                     << "InitShenZhenTongCard"
                                     << "DeinitReader"
                                     << "DeinitIdCard";
}

// With the row "reader, ID card" the count runs 1, 2 after the Inits and 1, 0 after the Deinits.
// The vendor reader must be opened on the step from 0 to 1 and closed on the step from 1 to 0,
// with no vendor open or close between them.
void CardReaderMultiLifecycleTest::useCountIsSharedAcrossFamilies() {
  QFETCH(QString, firstInit);
  QFETCH(QString, secondInit);
  QFETCH(QString, firstDeinit);
  QFETCH(QString, secondDeinit);
  ScratchEnvironment scratch;
  MultiReader reader;
  QVERIFY2(reader.isLoaded(), qPrintable(reader.errorString()));

  QCOMPARE(lifeCall(reader, firstInit)(), 0);
  QCOMPARE(lifeCall(reader, secondInit)(), 0);
  QCOMPARE(reader.trace().count("ICC_Reader_Open"), 1);
  QCOMPARE(lifeCall(reader, firstDeinit)(), 0);
  // The record number serves as a probe for the instance: 0 means it exists and holds no records,
  // -1 means there is none.
  QCOMPARE(reader->GetShenZhenTongCardRecordNumber(), 0);  // the instance is still there
  QCOMPARE(reader.trace().count("ICC_Reader_Close"), 0);
  QCOMPARE(lifeCall(reader, secondDeinit)(), 0);
  QCOMPARE(reader->GetShenZhenTongCardRecordNumber(), -1);
  QCOMPARE(reader.trace().count("ICC_Reader_Close"), 1);
  QCOMPARE(reader.trace().errors(), QStringList());  // the one handle was closed once
  // A Deinit at count 0 is refused, so the count cannot go negative and swallow a later Init.
  QCOMPARE(lifeCall(reader, firstDeinit)(), -1);
  QVERIFY(reader.trace().calls().first().startsWith("ICC_Reader_Open(USB1)"));

  // The four life cycle steps must each leave a line at log level 4. The line itself is the
  // failure message, which names the missing step.
  for (const char* line :
       {"(JXRreaderImpl::CreateInstance) CreateInstance Success", "(JXRreaderImpl::Init) Init reader Success",
        "(JXRreaderImpl::Deinit) Deinit reader Success", "(JXRreaderImpl::DeleteInstance) DeleteInstance Success"})
    QVERIFY2(scratch.pluginLogCount(4, line) > 0, line);
}

void CardReaderMultiLifecycleTest::exportsFailWithoutAnInstance() {
  ScratchEnvironment scratch;
  MultiReader reader;
  QVERIFY(reader.isLoaded());
  // The second round repeats the calls on a plug-in that had an instance and lost it, which shows
  // that no export goes on using the deleted one.
  for (int round = 0; round < 2; ++round) {  // before the first Init and after the last Deinit
    // Filled beforehand so that a write by a failing getter shows up in the comparison below. Both
    // buffers are fresh in each round.
    char buffer[256] = "untouched";
    char balance[256] = "untouched";
    CallbackRecorder recorder;
    // The exports are called while this list is built, from top to bottom as braces guarantee. The
    // checks come afterwards, so a wrong result does not keep the later exports from being called.
    const QList<std::pair<const char*, int>> results = {
        {"DeinitIdCard", reader->DeinitIdCard()},
        {"DeinitMagneticCard", reader->DeinitMagneticCard()},
        {"DeinitReader", reader->DeinitReader()},
        {"DeinitShenZhenTongCard", reader->DeinitShenZhenTongCard()},
        {"DiscernIdCard", reader->DiscernIdCard(CallbackRecorder::cardEvent, &recorder)},
        {"StopIdCardDiscern", reader->StopIdCardDiscern()},
        {"ReadIdCard", reader->ReadIdCard()},
        {"GetIdCardData", reader->GetIdCardData(1, buffer)},
        {"ReaderStart", reader->ReaderStart(CallbackRecorder::readerEvent, &recorder)},
        {"ReaderStop", reader->ReaderStop()},
        {"ReaderGetCpuId", reader->ReaderGetCpuId(buffer)},
        {"ReaderGetCpuCreditCardNumber", reader->ReaderGetCpuCreditCardNumber(buffer)},
        {"ReaderGetMemoryId", reader->ReaderGetMemoryId(buffer)},
        {"ReaderGetSocialCardData", reader->ReaderGetSocialCardData(1, buffer)},
        {"CpuGetBankCardTrack", reader->CpuGetBankCardTrack(buffer)},
        {"CpuGetRecordNumber", reader->CpuGetRecordNumber()},
        {"CpuGetankCardRecord", reader->CpuGetankCardRecord(0, buffer)},
        {"MagneticCardReaderStart", reader->MagneticCardReaderStart(CallbackRecorder::cardEvent, &recorder)},
        {"MagneticCardReaderStop", reader->MagneticCardReaderStop()},
        {"MagneticCardGetData", reader->MagneticCardGetData(0, buffer)},
        {"MagneticCardGetNumber", reader->MagneticCardGetNumber(buffer)},
        {"StartShenZhenTongCard", reader->StartShenZhenTongCard(CallbackRecorder::cardEvent, &recorder)},
        {"StopShenZhenTongCard", reader->StopShenZhenTongCard()},
        {"GetShenZhenTongNumber", reader->GetShenZhenTongNumber(buffer, balance)},
        {"GetShenZhenTongCardRecordNumber", reader->GetShenZhenTongCardRecordNumber()},
        {"GetShenZhenTongCardRecord", reader->GetShenZhenTongCardRecord(0, buffer)}};
    // The name is the failure message, because a bare -1 would not tell which export gave
    // something else.
    for (const auto& [name, result] : results)
      QVERIFY2(result == -1, name);
    // Checked apart from the list since the photo getter reports failure by a false value and not
    // by -1.
    QVERIFY(!reader->GetIdCardPhoto());
    QCOMPARE(QByteArray(buffer), QByteArray("untouched"));
    QCOMPARE(QByteArray(balance), QByteArray("untouched"));
    QCOMPARE(recorder.count(), 0);
    // One full Init and Deinit leads from the first round to the second. After round 1 there is
    // nothing left to prepare.
    if (round == 0) {
      QCOMPARE(reader->InitReader(), 0);
      QCOMPARE(reader->DeinitReader(), 0);
    }
  }
}

// Each row breaks a later stage of Init: loading the library, resolving its entry points, opening
// the reader. An empty vendorLibrary means that no library is put beside the plug-in. The first
// two faults are logged at level 1, the reader that does not open at level 2.
void CardReaderMultiLifecycleTest::initFailures_data() {
  QTest::addColumn<QString>("vendorLibrary");  // what sits beside the plug-in copy
  QTest::addColumn<bool>("readerPresent");
  QTest::addColumn<int>("logLevel");
  QTest::addColumn<QByteArray>("logLine");
  QTest::newRow("vendor library missing")
      << QString() << true << 1 << QByteArray("(JXRreaderImpl::Init) load library libSSSE32.so failed");
  QTest::newRow("entry point missing")
      << QStringLiteral(QUORL_TEST_BIN_DIR "/plugins/ssse32_without_magcard/libSSSE32.so") << true << 1
      << QByteArray("(JXRreaderImpl::Init) entry point MagCardAllData missing in libSSSE32.so");
  QTest::newRow("reader does not open") << QString(quorl::test::pluginFolder("cardreader_multi") + "/libSSSE32.so")
                                        << false << 2 << QByteArray("(JXRreaderImpl::Init)Init Device failed");
}

// Works on a copy of the plug-in under the scratch root, so a row can choose the vendor library
// beside it and leave the built plug-in folder alone.
void CardReaderMultiLifecycleTest::initFailures() {
  QFETCH(QString, vendorLibrary);
  QFETCH(bool, readerPresent);
  QFETCH(int, logLevel);
  QFETCH(QByteArray, logLine);
  ScratchEnvironment scratch;
  const QString folder = quorl::test::copiedPluginFolder(scratch.root(), "cardreader_multi");
  QVERIFY(
      !quorl::test::copyPluginWithVendor(scratch.root(), "cardreader_multi", "libSSSE32.so", vendorLibrary).isEmpty());
  {
    // The block ends this MultiReader before the vendor library is restored. The check after it
    // uses a new one on the same folder, so it does not depend on the failed one.
    MultiReader reader(folder);
    QVERIFY2(reader.isLoaded(), qPrintable(reader.errorString()));
    reader.script({{"reader.present", readerPresent ? "1" : "0"}});
    // The second attempt shows that a failed Init leaves nothing behind that would make the next
    // call behave differently, such as a raised count or a half-built instance.
    for (int attempt = 0; attempt < 2; ++attempt) {
      QCOMPARE(reader->InitReader(), -1);
      QCOMPARE(reader->DeinitReader(), -1);  // the count stayed 0
      QCOMPARE(reader->GetShenZhenTongCardRecordNumber(), -1);
    }
    QCOMPARE(reader.trace().errors(), QStringList());  // no handle left alive when the library went
    QVERIFY2(scratch.pluginLogCount(logLevel, logLine) > 0, scratch.pluginLog().constData());
    QVERIFY(scratch.pluginLogCount(4, "(JXRreaderImpl::CreateInstance) CreateInstance failed") > 0);
  }
  // Each Init starts from scratch: with the fault gone it succeeds.
  QVERIFY(quorl::test::restoreVendorInto(scratch.root(), "cardreader_multi", "libSSSE32.so"));
  // Nothing is scripted for this reader, so it does not inherit the absent reader of the third
  // row.
  MultiReader repaired(folder);
  QCOMPARE(repaired->InitReader(), 0);
  QCOMPARE(repaired->DeinitReader(), 0);
}

void CardReaderMultiLifecycleTest::secondStartFailsAndStopNeedsAnActiveFamily_data() { addFamilyRows(); }

void CardReaderMultiLifecycleTest::secondStartFailsAndStopNeedsAnActiveFamily() {
  QFETCH(QString, familyName);
  ScratchEnvironment scratch;
  MultiReader reader;
  const Family f = family(reader, familyName);
  scriptCard(reader, f);
  // InitIdCard serves for all four rows because the instance is shared: a family can be started
  // after the Init of another.
  QCOMPARE(reader->InitIdCard(), 0);
  // An instance alone is not enough for a stop. The family has to be active, both here before the
  // first start and again after the first stop below.
  QCOMPARE(f.stop(), -1);

  CallbackRecorder first, second;
  QCOMPARE(f.start(&first), 0);
  // The refused start must not replace the callback or the user pointer of the running one. The
  // empty second recorder and the user check on each event of the first confirm that.
  QCOMPARE(f.start(&second), -1);
  // The card stays on the reader, so two events mean that the family went on reporting after the
  // refused start.
  QVERIFY(first.waitForCount(2));
  QCOMPARE(f.stop(), 0);
  QCOMPARE(f.stop(), -1);
  QCOMPARE(second.count(), 0);
  for (const auto& event : first.events()) {
    QCOMPARE(event.event, f.event);
    QCOMPARE(event.user, static_cast<void*>(&first));
  }
  // The thread ended with the only family.
  const int calls = reader.trace().calls().size();
  // Reading the log takes place between the two counts of vendor calls. Equal counts mean that no
  // poll was still under way after the stop.
  QVERIFY(scratch.pluginLog().contains("(JXRreaderImpl::ThreadFunc) thread end"));
  QCOMPARE(reader.trace().calls().size(), calls);

  QCOMPARE(f.start(&second), 0);  // a new start takes the new callback
  QVERIFY(second.waitForCount(1));
  QCOMPARE(second.events().first().user, static_cast<void*>(&second));
  // The family is still active here, so Deinit has to end the polling by itself.
  QCOMPARE(reader->DeinitIdCard(), 0);
}

// Stopping the magnetic family calls ICC_GetTimeOut only when no other family is active. The test
// takes three stops in turn: magnetic with the IC reader running gives 0 calls, the IC reader as
// the last family gives 0, and magnetic as the last family gives 1.
void CardReaderMultiLifecycleTest::magneticStopTimesOutOnlyAsTheLastFamily() {
  ScratchEnvironment scratch;
  MultiReader reader;
  reader.script({{"contact.present", "1"}});
  QCOMPARE(reader->InitMagneticCard(), 0);
  CallbackRecorder magnetic, ic;
  QCOMPARE(reader->MagneticCardReaderStart(CallbackRecorder::cardEvent, &magnetic), 0);
  QCOMPARE(reader->ReaderStart(CallbackRecorder::readerEvent, &ic), 0);
  QCOMPARE(reader->MagneticCardReaderStop(), 0);
  QCOMPARE(reader.trace().count("ICC_GetTimeOut"), 0);
  // Counts from the moment after the stop. The wait below needs at least three further polls, so
  // one that was already under way cannot satisfy it alone.
  const int polls = reader.trace().count("ICC_Reader_pre_PowerOn");
  QTRY_VERIFY(reader.trace().count("ICC_Reader_pre_PowerOn") > polls + 2);  // the thread runs on for the IC reader
  QCOMPARE(reader->ReaderStop(), 0);
  QCOMPARE(reader.trace().count("ICC_GetTimeOut"), 0);

  QCOMPARE(reader->MagneticCardReaderStart(CallbackRecorder::cardEvent, &magnetic), 0);
  QCOMPARE(reader->MagneticCardReaderStop(), 0);
  QCOMPARE(reader.trace().count("ICC_GetTimeOut"), 1);
  const QStringList log = reader.trace().calls();
  // Takes the reader handle from a traced poll: the text after the opening bracket, up to the
  // first comma. From a line of the form "ICC_Reader_pre_PowerOn(5,...)" this gives "5". The
  // expected last call can then be written without knowing the handle in advance.
  const QString poll = log.filter(QRegularExpression("^ICC_Reader_pre_PowerOn\\(")).first();
  const QString handle = poll.section('(', 1).section(',', 0, 0);
  // As the last entry in the trace it also shows that no poll followed it.
  QCOMPARE(log.last(), "ICC_GetTimeOut(" + handle + ",2)");
  QCOMPARE(reader->DeinitMagneticCard(), 0);
  // Deinit with no active family must not add a second time-out call.
  QCOMPARE(reader.trace().count("ICC_GetTimeOut"), 1);
}

void CardReaderMultiLifecycleTest::failedThreadCreationFailsTheStart() {
  ScratchEnvironment scratch;
  MultiReader reader;
  reader.script({{"m1.present", "1"}});
  QCOMPARE(reader->InitReader(), 0);
  CallbackRecorder recorder;
  {
    // Thread creation fails only while this object lives, so the block limits the fault to the one
    // start inside it. A refused count of 1 proves that the start really tried to create a thread,
    // and did not fail earlier for another reason.
    quorl::test::ThreadCreationFailure failure;
    QCOMPARE(reader->ReaderStart(CallbackRecorder::readerEvent, &recorder), -1);
    QCOMPARE(failure.refused(), 1);
  }
  QCOMPARE(reader->ReaderStop(), -1);  // the family was not left active
  // The same instance and recorder must work once threads can be created again, with no new Init.
  QCOMPARE(reader->ReaderStart(CallbackRecorder::readerEvent, &recorder), 0);
  QVERIFY(recorder.waitForCount(1));
  QCOMPARE(reader->ReaderStop(), 0);
  QCOMPARE(reader->DeinitReader(), 0);
}

// The delays widen the time in which Deinit can meet a running poll: 3 ms inside the vendor calls
// scripted below, or 5 ms inside each callback. The quick row leaves the timing to chance.
void CardReaderMultiLifecycleTest::deinitWhilePolling_data() {
  QTest::addColumn<int>("vendorDelayMs");
  QTest::addColumn<int>("callbackDelayMs");
  QTest::newRow("quick") << 0 << 0;
  QTest::newRow("slow vendor calls") << 3 << 0;
  QTest::newRow("slow callbacks") << 0 << 5;
}

void CardReaderMultiLifecycleTest::deinitWhilePolling() {
  QFETCH(int, vendorDelayMs);
  QFETCH(int, callbackDelayMs);
  ScratchEnvironment scratch;
  MultiReader reader;
  const QByteArray delay = QByteArray::number(vendorDelayMs);
  // Puts a card of each family on the reader so that all four report during the same polling. The
  // delay keys cover one vendor call for each family, so the slow row slows each part of a pass.
  reader.script({{"contact.present", "1"},
                 {"social.present", "1"},
                 {"mag.present", "1"},
                 {"mag.track1", "T1"},
                 {"szt.present", "1"},
                 {"id.present", "1"},
                 {"id.name", "N"},
                 {"delay.ICC_Reader_pre_PowerOn", delay},
                 {"delay.MagCardAllData", delay},
                 {"delay.HD_ICC_GetSZTRC", delay},
                 {"delay.PICC_Reader_ReadIDMsg", delay}});
  QCOMPARE(reader->InitReader(), 0);
  CallbackRecorder ic, magnetic, transit, id;
  LateCallbacks watch;
  for (CallbackRecorder* recorder : {&ic, &magnetic, &transit, &id}) {
    watch.watch(*recorder);
    if (callbackDelayMs)
      recorder->setOnEvent([&watch, callbackDelayMs](const quorl::test::RecordedEvent&) {
        if (watch.closed)
          ++watch.late;
        std::this_thread::sleep_for(std::chrono::milliseconds(callbackDelayMs));
      });
  }
  QCOMPARE(reader->ReaderStart(CallbackRecorder::readerEvent, &ic), 0);
  QCOMPARE(reader->MagneticCardReaderStart(CallbackRecorder::cardEvent, &magnetic), 0);
  QCOMPARE(reader->StartShenZhenTongCard(CallbackRecorder::cardEvent, &transit), 0);
  QCOMPARE(reader->DiscernIdCard(CallbackRecorder::cardEvent, &id), 0);
  // Two events from each family make sure that all four are in full swing before Deinit.
  for (CallbackRecorder* recorder : {&ic, &magnetic, &transit, &id})
    QVERIFY(recorder->waitForCount(2));

  // No family is stopped first. Deinit has to wait for the polling thread before it closes the
  // reader, or a poll could use a closed handle and a callback could reach a recorder after the
  // return.
  QCOMPARE(reader->DeinitReader(), 0);
  // Set only after Deinit has returned: callbacks that end while Deinit waits are allowed.
  watch.closed = true;
  const int calls = reader.trace().calls().size();
  QVERIFY(reader.trace().calls().last().startsWith("ICC_Reader_Close("));
  QCOMPARE(reader.trace().errors(), QStringList());  // the handle closed once, and no call on it since
  QTest::qWait(60);                                  // a few polling passes' time: nothing may come
  QCOMPARE(watch.late.load(), 0);
  QCOMPARE(reader.trace().calls().size(), calls);
  QCOMPARE(reader.trace().errors(), QStringList());
}

void CardReaderMultiLifecycleTest::stoppedFamilyGetsNoCallbackAfterItsStop() {
  ScratchEnvironment scratch;
  MultiReader reader;
  reader.script({{"m1.present", "1"}, {"mag.present", "1"}, {"mag.track2", "T2"}});
  QCOMPARE(reader->InitReader(), 0);
  CallbackRecorder ic, magnetic;
  LateCallbacks watch;
  std::atomic<bool> inCallback{false};
  // The 20 ms sleep keeps the callback running long enough for the stop to arrive in the middle of
  // it. inCallback is set before the sleep, which is what lets the test thread go on at that
  // moment.
  magnetic.setOnEvent([&](const quorl::test::RecordedEvent&) {
    if (watch.closed)
      ++watch.late;
    inCallback = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  QCOMPARE(reader->ReaderStart(CallbackRecorder::readerEvent, &ic), 0);
  QCOMPARE(reader->MagneticCardReaderStart(CallbackRecorder::cardEvent, &magnetic), 0);
  QTRY_VERIFY(inCallback.load());  // stop while a magnetic callback runs
  // The stop must wait for the running callback, but it may not end the thread, because the IC
  // reader family still needs it.
  QCOMPARE(reader->MagneticCardReaderStop(), 0);
  watch.closed = true;
  // Three events beyond this count prove that polling went on after the stop, which gives a late
  // magnetic callback the chance to show itself.
  const int icEvents = ic.count();
  QVERIFY(ic.waitForCount(icEvents + 3));  // the IC reader family goes on
  QCOMPARE(watch.late.load(), 0);
  QCOMPARE(reader->ReaderStop(), 0);
  QCOMPARE(reader->DeinitReader(), 0);
}

// Both libraries export the same names. If the loader bound one library's calls to the other's
// symbols, they would share a count, a callback or a polling thread. The checks below take these
// one by one.
void CardReaderMultiLifecycleTest::twoPluginsWithTheSameNamesDoNotMix() {
  ScratchEnvironment scratch;
  MultiReader multi;
  PluginLibrary twin(QUORL_TEST_BIN_DIR "/plugins/twin_reader/libtwin_reader.so");
  QVERIFY2(twin.isLoaded(), qPrintable(twin.errorString()));
  multi.script({{"m1.present", "1"}, {"contact.present", "1"}, {"contact.cpuId", "0012AB"}});
  auto twinInit = twin.entry<int()>("InitReader");
  auto twinDeinit = twin.entry<int()>("DeinitReader");
  auto twinStart = twin.entry<int(ReaderEventCallback, void*)>("ReaderStart");
  auto twinCpuId = twin.entry<int(char*)>("ReaderGetCpuId");
  // Different addresses mean that each lookup found the function of its own library.
  QVERIFY(twinCpuId != multi->ReaderGetCpuId);

  QCOMPARE(multi->InitReader(), 0);
  // The multi reader's count is already 1 here, so a shared count would make this call return 0.
  QCOMPARE(twinDeinit(), -1);  // the twin's count is its own
  QCOMPARE(twinInit(), 0);
  CallbackRecorder multiEvents, twinEvents;
  QCOMPARE(multi->ReaderStart(CallbackRecorder::readerEvent, &multiEvents), 0);
  QCOMPARE(twinStart(CallbackRecorder::readerEvent, &twinEvents), 0);
  QVERIFY(multiEvents.waitForCount(4));
  QVERIFY(twinEvents.waitForCount(4));

  char text[4096];
  // The scripted id 0012AB comes out as "12 AB ": the leading 00 is absent and each remaining byte
  // takes two hex digits and a space. That is 2 x 3 = 6 characters, and the result 7 includes the
  // terminating zero.
  QCOMPARE(multi->ReaderGetCpuId(text), 7);
  QCOMPARE(QByteArray(text), QByteArray("12 AB "));
  twinCpuId(text);
  QVERIFY(QByteArray(text).startsWith("twin:"));

  // Ends the twin without a ReaderStop, while both libraries are polling.
  QCOMPARE(twinDeinit(), 0);
  const int multiCount = multiEvents.count();
  QVERIFY(multiEvents.waitForCount(multiCount + 2));  // the twin's end did not stop the multi reader
  // Threads that made the multi reader's vendor calls. Its events must come from these and the
  // twin's events from others, so neither library delivers through the thread of the other.
  const QList<long> pollThreads = multi.trace().threads("ICC_Reader_pre_PowerOn");
  for (const auto& event : multiEvents.events()) {
    QCOMPARE(event.user, static_cast<void*>(&multiEvents));
    QVERIFY(pollThreads.contains(event.threadId));
  }
  for (const auto& event : twinEvents.events())
    QVERIFY(!pollThreads.contains(event.threadId));
  QCOMPARE(multi->DeinitReader(), 0);
}

// Makes a main() without a GUI application, so the test needs no display. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(CardReaderMultiLifecycleTest)
#include "tst_cardreader_multi_lifecycle.moc"
