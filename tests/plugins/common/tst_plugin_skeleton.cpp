// The plug-in skeleton: use count and instance, worker thread, callback
// slots, vendor loading, temporary files, log masks, and the export rules
// that keep two plug-ins with the same names apart in one process.
#include "callback_recorder.h"
#include "plugin_library.h"
#include "plugin_skeleton.h"
#include "scratch_environment.h"
#include "thread_creation_failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <new>
#include <stdexcept>

using namespace quorl::plugin;
using quorl::test::CallbackRecorder;
using quorl::test::PluginLibrary;
using quorl::test::ScratchEnvironment;

namespace {

// Shared state between a test and the FakeDevice that PluginInstance builds on its own, out of the
// test's reach until then. A test sets the results and throw switches beforehand and reads the
// counters afterwards. The counters outlive the device, so its destruction can still be checked.
struct FakeDeviceLog {
  int constructed = 0;
  int destroyed = 0;
  int inits = 0;
  int deinits = 0;
  int initResult = kOk;
  int deinitResult = kOk;
  bool throwOnConstruction = false;
  bool throwInInit = false;
  bool throwInDeinit = false;
};
FakeDeviceLog g_fake;

class FakeDevice {
 public:
  FakeDevice() {
    // The throw comes before the count. C++ runs no destructor for an object whose constructor
    // throws, so constructed and destroyed both stay 0 and still match.
    if (g_fake.throwOnConstruction)
      throw std::bad_alloc();
    ++g_fake.constructed;
  }
  ~FakeDevice() { ++g_fake.destroyed; }
  int Init() {
    // Counted before the throw or the result, so failed attempts are included: one failed and one
    // good Init give 2.
    ++g_fake.inits;
    if (g_fake.throwInInit)
      throw std::runtime_error("device gone");
    return g_fake.initResult;
  }
  int Deinit() {
    ++g_fake.deinits;
    if (g_fake.throwInDeinit)
      throw std::runtime_error("device gone");
    return g_fake.deinitResult;
  }
  // The two calls throw different kinds on purpose: a standard exception here, and in image() a
  // plain int that no handler for std::exception would catch.
  int read() const { throw std::length_error("too long"); }
  int* image() const { throw 42; }
};

using namespace std::chrono_literals;

// The user pointer is the vector to append to. It has no lock, so this suits slots fired on the
// test's own thread.
void recordUser(int event, void* user) { static_cast<std::vector<int>*>(user)->push_back(event); }

// Compared as a whole list, in this order, so a surplus export fails the test just as a missing
// one does.
const QStringList kTwinExports = {"DeinitReader", "InitReader", "ReaderGetCpuId", "ReaderStart", "ReaderStop"};

}  // namespace

class PluginSkeletonTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before each test function and each data row, so switches and counters never
  // carry over from an earlier case.
  void init() { g_fake = FakeDeviceLog(); }

  void useCountKeepsOneInstance();
  void failedInitLeavesNoInstance();
  void failedDeinitKeepsTheInstance();
  void exceptionsEndAtTheInstance_data();
  void exceptionsEndAtTheInstance();
  void workerRunsOneThreadAtATime();
  void stopCutsASleepShort();
  void workerCannotJoinItself();
  void failedThreadCreationIsAFailure();
  void callbackSlotPairsCallbackAndUser();
  void disarmWaitsForACallbackInProgress();
  void vendorLibraryReportsMissingPieces();
  void privateTempFolderIsPrivateAndRemoved();
  void whitenPhoto_data();
  void whitenPhoto();
  void masksHidePersonalData_data();
  void masksHidePersonalData();
  void hexText_data();
  void hexText();
  void copyTextFollowsTheLengthRule();
  void twinPluginsDoNotMix();
};

// The device is built by the first init and torn down by the last matching deinit. Here the count
// goes 1, 2, 1, 0 while the device sees one construction and one Deinit. A deinit at 0 fails and
// leaves the count at 0 instead of taking it below.
void PluginSkeletonTest::useCountKeepsOneInstance() {
  PluginInstance<FakeDevice> plugin;
  QCOMPARE(plugin.deinit(), kFail);
  QCOMPARE(plugin.init(), kOk);
  QCOMPARE(plugin.init(), kOk);
  QCOMPARE(plugin.useCount(), 2);
  QCOMPARE(g_fake.constructed, 1);
  QCOMPARE(plugin.deinit(), kOk);
  QVERIFY(plugin.get());
  QCOMPARE(g_fake.deinits, 0);
  QCOMPARE(plugin.deinit(), kOk);
  QVERIFY(!plugin.get());
  QCOMPARE(g_fake.deinits, 1);
  QCOMPARE(g_fake.destroyed, 1);
  QCOMPARE(plugin.deinit(), kFail);
  QCOMPARE(plugin.useCount(), 0);
}

// A device whose Init reports failure is destroyed at once and not counted, so the next init
// builds a new one.
void PluginSkeletonTest::failedInitLeavesNoInstance() {
  PluginInstance<FakeDevice> plugin;
  g_fake.initResult = kFail;
  QCOMPARE(plugin.init(), kFail);
  QCOMPARE(plugin.useCount(), 0);
  QVERIFY(!plugin.get());
  QCOMPARE(g_fake.destroyed, 1);
  g_fake.initResult = kOk;
  QCOMPARE(plugin.init(), kOk);  // tries again from scratch
  QCOMPARE(g_fake.inits, 2);
  QCOMPARE(plugin.deinit(), kOk);
}

// When the device refuses Deinit, the use count stays at 1 and the device stays alive. The host
// can therefore repeat the call, and only the successful one destroys it.
void PluginSkeletonTest::failedDeinitKeepsTheInstance() {
  PluginInstance<FakeDevice> plugin;
  QCOMPARE(plugin.init(), kOk);
  g_fake.deinitResult = kFail;
  QCOMPARE(plugin.deinit(), kFail);
  QCOMPARE(plugin.useCount(), 1);
  QVERIFY(plugin.get());
  g_fake.deinitResult = kOk;
  QCOMPARE(plugin.deinit(), kOk);
  QCOMPARE(g_fake.destroyed, 1);
}

// A host is plain C: whatever throws behind an export becomes its failure
// result, and the instance stays in a state the next call can use.
void PluginSkeletonTest::exceptionsEndAtTheInstance_data() {
  // Each row names the place that throws. "call" sets none of the switches, so init and deinit
  // succeed there and only the calls through with() throw.
  QTest::addColumn<QString>("thrower");
  QTest::newRow("construction") << "construction";
  QTest::newRow("Init") << "Init";
  QTest::newRow("Deinit") << "Deinit";
  QTest::newRow("call") << "call";
}

void PluginSkeletonTest::exceptionsEndAtTheInstance() {
  QFETCH(QString, thrower);
  PluginInstance<FakeDevice> plugin;
  g_fake.throwOnConstruction = thrower == "construction";
  g_fake.throwInInit = thrower == "Init";
  g_fake.throwInDeinit = thrower == "Deinit";
  const bool initThrows = g_fake.throwOnConstruction || g_fake.throwInInit;

  QCOMPARE(plugin.init(), initThrows ? kFail : kOk);
  // There is an instance exactly when init did not throw.
  QCOMPARE(plugin.get() == nullptr, initThrows);
  if (initThrows) {
    QCOMPARE(plugin.useCount(), 0);
    // Nothing leaks: 0 and 0 when the constructor threw, 1 and 1 when Init threw after
    // construction.
    QCOMPARE(g_fake.destroyed, g_fake.constructed);
    // Clears the throw switch along with the counters, otherwise the second init would fail again.
    g_fake = FakeDeviceLog();
    QCOMPARE(plugin.init(), kOk);  // nothing left over keeps the next Init from working
  }

  // Every row has a live instance by now. Without a second argument with() turns an exception into
  // kFail; a call that returns a pointer passes its own failure value, here nullptr.
  QCOMPARE(plugin.with([](FakeDevice& device) { return device.read(); }), kFail);
  QCOMPARE(plugin.with([](FakeDevice& device) { return device.image(); }, nullptr), nullptr);

  // A throwing Deinit counts as a refused one: use count and device stay. Clearing the switch lets
  // the deinit below succeed.
  if (thrower == "Deinit") {
    QCOMPARE(plugin.deinit(), kFail);
    QCOMPARE(plugin.useCount(), 1);
    QVERIFY(plugin.get());
    g_fake.throwInDeinit = false;
  }
  QCOMPARE(plugin.deinit(), kOk);
  QVERIFY(!plugin.get());
}

// One WorkerThread owns at most one thread: start is refused while it runs, and stop returns true
// only when there was a thread to end. The loop relies on sleepFor returning true after a full
// sleep and false once a stop is requested.
void PluginSkeletonTest::workerRunsOneThreadAtATime() {
  WorkerThread worker;
  QVERIFY(!worker.stop());
  std::atomic<int> passes{0};
  QVERIFY(worker.start([&] {
    while (worker.sleepFor(1ms))
      ++passes;
  }));
  QVERIFY(worker.running());
  QVERIFY(!worker.start([] {}));
  QTRY_VERIFY(passes.load() > 2);
  QVERIFY(worker.stop());
  QVERIFY(!worker.running());
  // stop has joined the thread, so no pass can be added after this reading; the comparison below
  // would catch a worker that was merely told to stop.
  const int after = passes.load();
  QVERIFY(!worker.stop());
  QCOMPARE(passes.load(), after);
}

void PluginSkeletonTest::stopCutsASleepShort() {
  WorkerThread worker;
  std::promise<void> sleeping;
  QVERIFY(worker.start([&] {
    sleeping.set_value();
    worker.sleepFor(std::chrono::hours(1));
  }));
  // Waits until the worker is about to sleep. Stop may then arrive just before or during the
  // sleep, and must cut it short in both cases.
  sleeping.get_future().wait();
  QElapsedTimer timer;
  timer.start();
  QVERIFY(worker.stop());
  // The bound is generous for slow machines, yet far below the hour that an uninterrupted sleep
  // would take.
  QVERIFY2(timer.elapsed() < 30000, "stop waited out the sleep");
}

// A thread that joins itself can never finish, so stop called from the worker returns false. The
// thread still has to be joined from outside, which is why the later stop returns true even if the
// work has already ended.
void PluginSkeletonTest::workerCannotJoinItself() {
  WorkerThread worker;
  std::promise<bool> stopResult;
  QVERIFY(worker.start([&] { stopResult.set_value(worker.stop()); }));
  QCOMPARE(stopResult.get_future().get(), false);
  QVERIFY(worker.stop());
}

void PluginSkeletonTest::failedThreadCreationIsAFailure() {
  WorkerThread worker;
  {
    // Thread creation is refused while this object lives. The count of 1 shows that start really
    // tried to create a thread and did not fail for another reason.
    quorl::test::ThreadCreationFailure failure;
    QVERIFY(!worker.start([] {}));
    QCOMPARE(failure.refused(), 1);
  }
  QVERIFY(!worker.running());
  // After a failed start the worker looks stopped, not half started, and the same object can start
  // again once threads are available.
  QVERIFY(worker.stopRequested());
  QVERIFY(worker.start([] {}));
  QVERIFY(worker.stop());
}

// fire returns whether a callback was called. Event 7 goes to the first vector, 8 finds the slot
// empty and is dropped, and 9 goes to the second vector, so a callback is never combined with the
// user pointer of another arm.
void PluginSkeletonTest::callbackSlotPairsCallbackAndUser() {
  CallbackSlot<CardEventCallback> slot;
  std::vector<int> first, second;
  QVERIFY(!slot.fire(1));
  QVERIFY(slot.arm(recordUser, &first));
  QVERIFY(!slot.arm(recordUser, &second));  // the first pair stays
  QVERIFY(slot.fire(7));
  QVERIFY(slot.disarm());
  QVERIFY(!slot.disarm());
  QVERIFY(!slot.fire(8));
  QVERIFY(slot.arm(recordUser, &second));
  QVERIFY(slot.fire(9));
  QCOMPARE(first, std::vector<int>{7});
  QCOMPARE(second, std::vector<int>{9});
  QVERIFY(slot.disarm());
  QVERIFY(slot.arm(nullptr, &first));
  QVERIFY(!slot.fire(1));  // armed without a callback: nothing to call
}

void PluginSkeletonTest::disarmWaitsForACallbackInProgress() {
  // A handshake with the blocked callback: entered tells the test that it is inside, release lets
  // it go on. The future is taken from release, so it must be declared after it.
  struct Gate {
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> returned{false};
  } gate;
  // A lambda without captures converts to a plain function pointer; the gate therefore travels
  // through the user pointer.
  CardEventCallback blocking = [](int, void* user) {
    auto* g = static_cast<Gate*>(user);
    g->entered.set_value();
    g->released.wait();
    // Set as the last step, so a disarm that returned too early would read false.
    g->returned = true;
  };
  CallbackSlot<CardEventCallback> slot;
  QVERIFY(slot.arm(blocking, &gate));
  std::thread poller([&] { slot.fire(1); });
  gate.entered.get_future().wait();
  // disarm runs on a thread of its own, because it blocks until this thread releases the callback.
  auto disarmed = std::async(std::launch::async, [&] {
    slot.disarm();
    return gate.returned.load();
  });
  // Still blocked after 50 ms, as it should be. The release has to come before get(), or both
  // sides would wait forever.
  QCOMPARE(disarmed.wait_for(50ms), std::future_status::timeout);
  gate.release.set_value();
  QVERIFY(disarmed.get());  // disarm returned only after the callback had returned
  poller.join();
  QVERIFY(!slot.fire(1));
}

void PluginSkeletonTest::vendorLibraryReportsMissingPieces() {
  // pluginFolder() of code linked into this program is the program's folder.
  QCOMPARE(QString::fromStdString(pluginFolder()), QCoreApplication::applicationDirPath());

  VendorLibrary absent("libNoSuchVendor.so");
  QVERIFY(!absent.load());
  QVERIFY(!absent.error().empty());
  QVERIFY(!absent.allBound());

  // The process id keeps the name unique, so test programs running side by side do not share the
  // file. The copy sits in the program's folder, where a bare library name is looked up.
  const QString copyName = QStringLiteral("libvendor_probe_%1.so").arg(QCoreApplication::applicationPid());
  const QString copyPath = QCoreApplication::applicationDirPath() + "/" + copyName;
  QVERIFY(QFile::copy(QUORL_BIN_DIR "/libjx.so", copyPath));
  // The member names are the symbol names, since QUORL_BIND takes a single name for both.
  struct Table {
    int (*jxWriteInfo)(int, const char*, ...);
    void (*jxNoSuchEntry)();
    void (*jxReleaseImage)(JxImage*);
  } table{};
  {
    VendorLibrary probe(copyName.toStdString());
    QVERIFY(probe.load());
    QCOMPARE(QString::fromStdString(probe.path()), copyPath);
    QVERIFY(QUORL_BIND(probe, table, jxWriteInfo));
    // The missing entry is in the middle on purpose: its pointer stays null and its name is
    // recorded, while the entry after it is still bound.
    QVERIFY(!QUORL_BIND(probe, table, jxNoSuchEntry));
    QVERIFY(QUORL_BIND(probe, table, jxReleaseImage));
    QVERIFY(table.jxWriteInfo && !table.jxNoSuchEntry && table.jxReleaseImage);
    QVERIFY(!probe.allBound());
    QCOMPARE(probe.missing(), std::vector<std::string>{"jxNoSuchEntry"});
  }
  QVERIFY(QFile::remove(copyPath));
}

void PluginSkeletonTest::privateTempFolderIsPrivateAndRemoved() {
  ScratchEnvironment scratch;
  QString path;
  {
    PrivateTempFolder folder("quorl-test");
    QVERIFY(folder.valid());
    path = QString::fromStdString(folder.path());
    QCOMPARE(QFileInfo(path).absolutePath(), scratch.tempFolder());
    struct stat info { };
    QCOMPARE(::stat(folder.path().c_str(), &info), 0);
    // Only the owner may read, write or enter the folder; the mask drops the file type bits from
    // st_mode.
    QCOMPARE(info.st_mode & 0777, 0700u);
    // Leaves a file behind, so the removal has to cope with a folder that is not empty. The file
    // object is destroyed, and so closed, before the folder object.
    QFile file(QString::fromStdString(folder.filePath("zp.bmp")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("photo");
  }
  QVERIFY(!QFileInfo::exists(path));
  QVERIFY(scratch.tempEntries().isEmpty());

  // The parent folder does not exist, so creation fails. filePath then gives an empty string, not
  // a bare file name that would land in some other folder.
  qputenv("TMPDIR", (scratch.root() + "/missing/folder").toLocal8Bit());
  PrivateTempFolder impossible("quorl-test");
  QVERIFY(!impossible.valid());
  QVERIFY(impossible.filePath("zp.bmp").empty());
}

// A pixel turns white only if every channel is above F0. F1F1F1 and FFFFF1 become FFFFFF, while
// F1F0FF stays as it is because one channel is exactly F0.
void PluginSkeletonTest::whitenPhoto_data() {
  QTest::addColumn<int>("channels");
  QTest::addColumn<QByteArray>("pixels");
  QTest::addColumn<QByteArray>("whitened");
  // Two pixels per row, two rows; each row is padded to 4 bytes, and the
  // padding (0xFA here) is never touched.
  QTest::newRow("three channels") << 3
                                  << QByteArray::fromHex("F1F1F1 F1F0FF FAFA"
                                                         "F0F0F0 FFFFF1 FAFA")
                                  << QByteArray::fromHex("FFFFFF F1F0FF FAFA"
                                                         "F0F0F0 FFFFFF FAFA");
  // With one channel each byte is a pixel: F1 and FE become FF, F0 and 00 stay.
  QTest::newRow("one channel") << 1
                               << QByteArray::fromHex("F1F0 FAFA"
                                                      "00FE FAFA")
                               << QByteArray::fromHex("FFF0 FAFA"
                                                      "00FF FAFA");
}

void PluginSkeletonTest::whitenPhoto() {
  QFETCH(int, channels);
  QFETCH(QByteArray, pixels);
  QFETCH(QByteArray, whitened);
  const int size[2] = {2, 2};
  // Both rows together divided by two: 16 / 2 = 8 bytes for three channels, 8 / 2 = 4 for one.
  const int stride = pixels.size() / 2;
  std::unique_ptr<JxImage, void (*)(JxImage*)> image(
      jxCreateImage(size, channels, reinterpret_cast<const unsigned char*>(pixels.constData()), stride, 1),
      jxReleaseImage);
  QVERIFY(image);
  // The loop below and the final comparison step through the image with this stride, so the
  // library has to use the same one.
  QCOMPARE(jxGetImageProperty(image.get(), JX_IMAGE_BYTES_PER_ROW), stride);
  unsigned char* data = jxGetImageData(image.get());
  // For three channels this fills bytes 6 to 7 and 14 to 15. FA is above F0, so a pass that ran
  // over the padding would turn it to FF and show up in the comparison.
  for (int y = 0; y < 2; ++y)  // jxCreateImage leaves padding zero; make it near-white
    std::fill(data + y * stride + 2 * channels, data + (y + 1) * stride, 0xFA);
  quorl::plugin::whitenPhoto(image.get());
  QCOMPARE(QByteArray(reinterpret_cast<const char*>(data), pixels.size()), whitened);
}

// A number keeps its last four characters once it is longer than that: 16 characters give 12 stars
// and four digits. Text gives away its length only.
void PluginSkeletonTest::masksHidePersonalData_data() {
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("number");
  QTest::addColumn<QString>("text");
  QTest::newRow("bank card") << "6222020012345678"
                             << "************5678"
                             << "<16 bytes>";
  QTest::newRow("five characters") << "12345"
                                   << "*2345"
                                   << "<5 bytes>";
  // Keeping the last four here would show the whole value, so all of it is masked.
  QTest::newRow("four characters") << "1234"
                                   << "****"
                                   << "<4 bytes>";
  QTest::newRow("empty") << ""
                         << ""
                         << "<0 bytes>";
}

void PluginSkeletonTest::masksHidePersonalData() {
  QFETCH(QString, value);
  QFETCH(QString, number);
  QFETCH(QString, text);
  QCOMPARE(QString::fromStdString(maskNumber(value.toStdString())), number);
  QCOMPARE(QString::fromStdString(maskText(value.toStdString())), text);
}

// The separator follows every byte, the last one included, hence the trailing blank in "12 AB ".
// Digits are upper case and each byte takes two, so 0A keeps its zero.
void PluginSkeletonTest::hexText_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("separator");
  QTest::addColumn<QString>("expected");
  QTest::newRow("blank after each") << QByteArray::fromHex("12AB") << " "
                                    << "12 AB ";
  QTest::newRow("packed") << QByteArray::fromHex("010203040506") << ""
                          << "010203040506";
  QTest::newRow("no bytes") << QByteArray() << " "
                            << "";
  QTest::newRow("high and low") << QByteArray::fromHex("00FF0A") << ""
                                << "00FF0A";
}

void PluginSkeletonTest::hexText() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, separator);
  QFETCH(QString, expected);
  const std::string sep = separator.toStdString();
  QCOMPARE(QString::fromStdString(quorl::plugin::hexText(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                         size_t(bytes.size()), sep.c_str())),
           expected);
}

// The result counts the terminator: five characters give 6, an empty text gives 1. With a null
// buffer nothing is written, so a caller can ask for the size first.
void PluginSkeletonTest::copyTextFollowsTheLengthRule() {
  QCOMPARE(copyText("4PAZ9", nullptr), 6);
  char buffer[16];
  // Filled with a visible character, so the terminator found in the six compared bytes must have
  // been written by copyText.
  std::memset(buffer, 'x', sizeof buffer);
  QCOMPARE(copyText("4PAZ9", buffer), 6);
  QCOMPARE(QByteArray(buffer, 6), QByteArray("4PAZ9", 6));
  QCOMPARE(copyText("", buffer), 1);
  QCOMPARE(buffer[0], '\0');
  const char vendor[4] = {'a', 'b', 'c', 'd'};  // not terminated
  // The size bounds the read, as there is no terminator to stop at.
  QCOMPARE(textOf(vendor, sizeof vendor), std::string("abcd"));
}

void PluginSkeletonTest::twinPluginsDoNotMix() {
  ScratchEnvironment scratch;
  const QString firstPath = QUORL_TEST_BIN_DIR "/plugins/twin_reader/libtwin_reader.so";
  QCOMPARE(quorl::test::exportedFunctions(firstPath), kTwinExports);
  const QString secondFolder = scratch.root() + "/second";
  QVERIFY(QDir().mkpath(secondFolder));
  const QString secondPath = secondFolder + "/libtwin_reader.so";
  // A real copy, not a link: the loader recognises the same file under two paths and would hand
  // back one library with one state.
  QVERIFY(QFile::copy(firstPath, secondPath));

  PluginLibrary first(firstPath);
  PluginLibrary second(secondPath);
  QVERIFY2(first.isLoaded(), qPrintable(first.errorString()));
  QVERIFY2(second.isLoaded(), qPrintable(second.errorString()));
  using Init = int();
  using Start = int(ReaderEventCallback, void*);
  using GetText = int(char*);

  QCOMPARE(first.entry<Init>("InitReader")(), 0);
  // The first copy is already initialised, so a success here would mean that the call reached its
  // instance.
  QCOMPARE(second.entry<Init>("DeinitReader")(), -1);  // the second copy has no instance of its own yet
  QCOMPARE(second.entry<GetText>("ReaderGetCpuId")(nullptr), -1);
  QCOMPARE(second.entry<Init>("InitReader")(), 0);

  char folder[4096];
  const int length = first.entry<GetText>("ReaderGetCpuId")(folder);
  QCOMPARE(length, int(strlen(folder)) + 1);
  // The answer contains the folder of the library that gave it, which proves which copy's code
  // ran.
  QCOMPARE(QString::fromUtf8(folder), "twin:" + QFileInfo(firstPath).absolutePath());
  second.entry<GetText>("ReaderGetCpuId")(folder);
  QCOMPARE(QString::fromUtf8(folder), "twin:" + secondFolder);

  CallbackRecorder firstEvents, secondEvents;
  QCOMPARE(first.entry<Start>("ReaderStart")(CallbackRecorder::readerEvent, &firstEvents), 0);
  QCOMPARE(second.entry<Start>("ReaderStart")(CallbackRecorder::readerEvent, &secondEvents), 0);
  QVERIFY(firstEvents.waitForCount(3));
  QVERIFY(secondEvents.waitForCount(3));
  QCOMPARE(first.entry<Init>("ReaderStop")(), 0);
  const int firstCount = firstEvents.count();
  // Three more events from the second copy give a first worker that had not really stopped time to
  // show itself in the count below.
  QVERIFY(secondEvents.waitForCount(secondEvents.count() + 3));
  QCOMPARE(firstEvents.count(), firstCount);  // stopping one copy left the other running
  for (const auto& event : firstEvents.events()) {
    // Each event carries the user pointer given to its own copy, and arrives on a worker thread,
    // not on the one that called ReaderStart.
    QCOMPARE(event.user, static_cast<void*>(&firstEvents));
    QVERIFY(event.thread != std::this_thread::get_id());
  }
  // The second copy was never stopped, so its Deinit has to succeed with the worker still running.
  QCOMPARE(second.entry<Init>("DeinitReader")(), 0);
  QCOMPARE(first.entry<Init>("DeinitReader")(), 0);
  QCOMPARE(first.entry<Init>("DeinitReader")(), -1);
}

QTEST_GUILESS_MAIN(PluginSkeletonTest)
#include "tst_plugin_skeleton.moc"
