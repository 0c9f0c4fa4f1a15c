// The serial QR scanner plug-in loaded as a host loads it, with scanners and
// other devices on pseudo-terminals bound to COM names.
#include "callback_recorder.h"
#include "plugin_library.h"
#include "pty_peer.h"
#include "scanner_callback_api.h"
#include "scratch_environment.h"
#include "serial_bench.h"

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <map>
#include <memory>

using quorl::plugin::SerialPort;
using quorl::test::CallbackRecorder;
using quorl::test::PluginLibrary;
using quorl::test::PtyPeer;
using quorl::test::RecordedEvent;
using quorl::test::ScratchEnvironment;
using quorl::test::SerialBench;
using namespace std::chrono_literals;

namespace {

// The search request, 12 characters long like kCommandSize. The simulated devices answer an exact
// match of it and nothing else.
const QByteArray kProbe = "$010300-C980";
// Length of the probe and of each lamp and beep command below. Tests wait for multiples of it: 2 *
// 12 = 24 bytes received means the probe plus one command.
constexpr size_t kCommandSize = 12;
// A burst's pause that lasts until every earlier scan has reached the host.
constexpr int kUntilDelivered = -1;

// What sits on a port: the scanner, devices that answer the probe otherwise
// or not at all, or a scanner that another program holds open.
enum class Device { Scanner, OtherDevice, ShortAnswer, Silent, BusyScanner };

// Turns the device word of a data row into its kind. at() throws std::out_of_range on an unknown
// word, so a typo in a row cannot pass as some other device.
Device deviceNamed(const std::string& name) {
  static const std::map<std::string, Device> kDevices{{"scanner", Device::Scanner},
                                                      {"other", Device::OtherDevice},
                                                      {"short", Device::ShortAnswer},
                                                      {"silent", Device::Silent},
                                                      {"busy", Device::BusyScanner}};
  return kDevices.at(name);
}

// The answers differ in one respect each: the scanner's has 11 bytes, two more than are read, the
// other device's has the full 9 but another version, and the short one stops after 4.
std::string probeAnswer(Device device) {
  switch (device) {
    case Device::Scanner:
    case Device::BusyScanner:
      return "FW v2.1.0\r\n";  // more than the 9 bytes read: the rest is no scan
    case Device::OtherDevice:
      return "FW v1.0.0";
    case Device::ShortAnswer:
      return "FW v";
    case Device::Silent:
      break;
  }
  return {};
}

QByteArray receivedBy(const PtyPeer& peer) { return QByteArray::fromStdString(peer.received()); }

}  // namespace

class QrScannerSerialTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void useCountAndCallsWithoutAnInstance();
  void findsTheScannerPort_data();
  void findsTheScannerPort();
  void holdsThePortExclusivelyAt9600_8N1();
  void sendsCommands_data();
  void sendsCommands();
  void deliversScans_data();
  void deliversScans();
  void storesScansWithoutACallback();
  void commandsDoNotCutAScan();
  void hangUpMidScanIsNoScan();
  void deinitEndsAScanInProgress();

 private:
  // The reference comes from m_bench, which cleanup() resets, so it must not be kept beyond one
  // test.
  PtyPeer& attach(int number, Device device);
  // Starts reading with a callback that fetches each scan, as a host would.
  void startReading();
  // True once at least count scans have been fetched since init(), false after 10 s. The count is
  // a running total: a test that has seen one scan asks for 2 to wait for the next.
  bool waitForScans(int count);
  // Returns a copy taken under the lock, because the plug-in's reader thread may append while the
  // test compares.
  QStringList scans();

  // Loaded once for all tests, so the plug-in's use count carries over from one test to the next
  // unless cleanup() brings it back to none.
  std::unique_ptr<PluginLibrary> m_plugin;
  InitScannerFn m_init = nullptr;
  DeinitScannerFn m_deinit = nullptr;
  ScannerStartFn m_start = nullptr;
  ScannerStopFn m_stop = nullptr;
  ScannerGetDataFn m_getData = nullptr;
  ScannerlampFn m_lamp = nullptr;
  ScannersoundFn m_sound = nullptr;

  std::unique_ptr<ScratchEnvironment> m_env;
  std::unique_ptr<SerialBench> m_bench;
  // Outlive every reader: cleanup() ends the plug-in before they go.
  std::unique_ptr<CallbackRecorder> m_recorder;
  // Guards m_scans, which the callback fills on the reader thread and the test thread reads.
  std::mutex m_scansMutex;
  std::condition_variable m_scansChanged;
  QStringList m_scans;
};

void QrScannerSerialTest::initTestCase() {
  m_plugin = std::make_unique<PluginLibrary>(quorl::test::pluginPath("qrscanner_serial"));
  QVERIFY2(m_plugin->isLoaded(), qPrintable(m_plugin->errorString()));
  m_init = m_plugin->entry<int()>("InitScanner");
  m_deinit = m_plugin->entry<int()>("DeinitScanner");
  m_start = m_plugin->entry<int(CardEventCallback, void*)>("ScannerStart");
  m_stop = m_plugin->entry<int()>("ScannerStop");
  m_getData = m_plugin->entry<int(char*)>("ScannerGetData");
  m_lamp = m_plugin->entry<int(bool)>("Scannerlamp");
  m_sound = m_plugin->entry<int(bool)>("Scannersound");
  QVERIFY(m_init && m_deinit && m_start && m_stop && m_getData && m_lamp && m_sound);
}

// The order matters: the bench keeps its COM names in a folder below the scratch root, so the
// environment has to exist first. m_scans can be cleared without the lock since cleanup() has
// ended any reader.
void QrScannerSerialTest::init() {
  m_env = std::make_unique<ScratchEnvironment>();
  QVERIFY(m_env->isValid());
  m_bench = std::make_unique<SerialBench>((m_env->root() + "/serial").toStdString());
  m_recorder = std::make_unique<CallbackRecorder>();
  m_scans.clear();
}

void QrScannerSerialTest::cleanup() {
  // A test that fails halfway leaves its uses of the plug-in open. DeinitScanner answers 0 for
  // each one it gives back and -1 when none is left, so after two InitScanner calls the loop sees
  // 0, 0, -1. It must run before the resets, because until then a reader thread may still call
  // into the recorder.
  while (m_deinit() == 0) { }
  m_recorder.reset();
  m_bench.reset();
  m_env.reset();
}

PtyPeer& QrScannerSerialTest::attach(int number, Device device) {
  // Anything but the probe gets no answer text, so lamp and beep commands put no bytes of their
  // own into the stream that is read as scans.
  PtyPeer& peer = m_bench->attach(number, kCommandSize, [device](const std::string& request) {
    return request == kProbe.toStdString() ? probeAnswer(device) : std::string();
  });
  // The bench takes the port as another program would, and the search is then expected to pass it
  // over without sending the probe.
  if (device == Device::BusyScanner)
    m_bench->holdOpen(number);
  return peer;
}

void QrScannerSerialTest::startReading() {
  m_recorder->setOnEvent([this](const RecordedEvent&) {
    // Room for the longest scan, 1024 bytes, and the terminating zero.
    char scan[1025] = {};
    const int length = m_getData(scan);
    {
      // The scan is fetched before the lock is taken, so the test thread never waits on the
      // plug-in through m_scansMutex. The inner scope frees it before the waiting thread is woken.
      std::lock_guard<std::mutex> lock(m_scansMutex);
      m_scans << QString::fromLatin1(scan, length);
    }
    m_scansChanged.notify_all();
  });
  QCOMPARE(m_start(&CallbackRecorder::cardEvent, m_recorder.get()), 0);
}

bool QrScannerSerialTest::waitForScans(int count) {
  std::unique_lock<std::mutex> lock(m_scansMutex);
  // The condition is checked before the first wait, so a scan that arrived before this call counts
  // and its missed notification does no harm.
  return m_scansChanged.wait_for(lock, 10s, [&] { return m_scans.size() >= count; });
}

QStringList QrScannerSerialTest::scans() {
  std::lock_guard<std::mutex> lock(m_scansMutex);
  return m_scans;
}

// Without an instance each call answers -1. Two InitScanner calls then share one instance: the
// first DeinitScanner leaves the port held, the second frees it, and a third finds nothing to end.
void QrScannerSerialTest::useCountAndCallsWithoutAnInstance() {
  char buffer[1025];
  QCOMPARE(m_start(nullptr, nullptr), -1);
  QCOMPARE(m_stop(), -1);
  QCOMPARE(m_getData(buffer), -1);
  QCOMPARE(m_lamp(true), -1);
  QCOMPARE(m_sound(true), -1);
  QCOMPARE(m_deinit(), -1);

  PtyPeer& scanner = attach(1, Device::Scanner);
  QCOMPARE(m_init(), 0);
  QCOMPARE(m_init(), 0);
  QCOMPARE(receivedBy(scanner), kProbe);  // the scanner is searched once
  QCOMPARE(m_deinit(), 0);
  QVERIFY(scanner.isExclusive());
  QCOMPARE(m_deinit(), 0);
  QVERIFY(!scanner.isExclusive());
  QCOMPARE(m_deinit(), -1);
  QCOMPARE(m_getData(nullptr), -1);
}

// Each row lists devices as number:kind, separated by blanks, and the COM number the search must
// settle on, with 0 for none. The rows with COM19 and COM20 pin the end of the search: 19 is still
// tried, 20 is not.
void QrScannerSerialTest::findsTheScannerPort_data() {
  QTest::addColumn<QString>("devices");
  QTest::addColumn<int>("found");
  QTest::newRow("nothing mapped") << "" << 0;
  QTest::newRow("scanner on COM1") << "1:scanner" << 1;
  QTest::newRow("other device first") << "1:other 2:scanner" << 2;
  QTest::newRow("answer too short") << "1:short 3:scanner" << 3;
  QTest::newRow("silent device, scanner on COM12") << "1:silent 12:scanner" << 12;
  QTest::newRow("scanner held by another program") << "2:busy 5:scanner" << 5;
  QTest::newRow("scanner on COM19") << "19:scanner" << 19;
  QTest::newRow("scanner beyond COM19") << "20:scanner" << 0;
  QTest::newRow("no scanner") << "2:other 4:short" << 0;
}

void QrScannerSerialTest::findsTheScannerPort() {
  QFETCH(QString, devices);
  QFETCH(int, found);
  const auto layout = quorl::test::deviceLayout(devices.toStdString());
  for (const auto& [number, name] : layout)
    attach(number, deviceNamed(name));

  QCOMPARE(m_init(), found ? 0 : -1);

  // The search runs upwards and stops at the scanner. In "1:other 2:scanner" both ports get the
  // probe; in "20:scanner" the search gives up after 19, so port 20 must have received nothing.
  const int lastProbed = found ? found : 19;
  for (const auto& [number, name] : layout) {
    const PtyPeer& peer = m_bench->device(number);
    const bool busy = name == "busy";
    const bool probed = number <= lastProbed && !busy;
    // The bytes reach the peer's record some time after they are written, so wait for a whole
    // probe before comparing.
    if (probed)
      QVERIFY(peer.waitForReceived(kCommandSize, 2s));
    QCOMPARE(receivedBy(peer), probed ? kProbe : QByteArray());
    // Besides the port found, only one held by the bench may still be exclusive: a port that gave
    // a wrong answer or none must have been closed again.
    QCOMPARE(peer.isExclusive(), number == found || busy);
  }
  const QByteArray log = m_env->pluginLog();
  if (found) {
    // Log texts are compared byte for byte, as UTF-8. The success line has a blank after the
    // closing bracket and the failure line has none.
    QVERIFY(log.contains(QString("(JXRreaderImpl::findScanner) 设备串口COM%1\n").arg(found).toUtf8()));
    QVERIFY(log.contains("(JXRreaderImpl::Init) Init reader Success"));
  } else {
    QVERIFY(log.contains("(JXRreaderImpl::Init)Init Device failed"));
  }
}

void QrScannerSerialTest::holdsThePortExclusivelyAt9600_8N1() {
  PtyPeer& scanner = attach(1, Device::Scanner);
  QCOMPARE(m_init(), 0);
  QVERIFY(quorl::test::isRaw9600_8N1(scanner.lineSettings()));
  // A second SerialPort in the same process is enough to stand for another program, since the
  // exclusive mode belongs to the terminal and not to the process.
  SerialPort otherProgram;
  QVERIFY(!otherProgram.open("COM1"));
  QCOMPARE(m_deinit(), 0);
  QVERIFY(otherProgram.open("COM1"));
}

// The digit before the dash runs opposite ways for the two commands: 0 switches the lamp on, while
// 1 switches the beep on.
void QrScannerSerialTest::sendsCommands_data() {
  QTest::addColumn<bool>("lamp");
  QTest::addColumn<bool>("on");
  QTest::addColumn<QByteArray>("command");
  QTest::newRow("lamp on") << true << true << QByteArray("$140000-A93C");
  QTest::newRow("lamp off") << true << false << QByteArray("$140001-9A0D");
  QTest::newRow("beep on") << false << true << QByteArray("$150101-A919");
  QTest::newRow("beep off") << false << false << QByteArray("$150100-9A28");
}

void QrScannerSerialTest::sendsCommands() {
  QFETCH(bool, lamp);
  QFETCH(bool, on);
  QFETCH(QByteArray, command);
  PtyPeer& scanner = attach(1, Device::Scanner);
  QCOMPARE(m_init(), 0);
  QCOMPARE(lamp ? m_lamp(on) : m_sound(on), 0);
  QVERIFY(scanner.waitForReceived(2 * kCommandSize, 2s));
  QCOMPARE(receivedBy(scanner), kProbe + command);

  // A command that does not reach the scanner is a failure.
  scanner.hangUp();
  QCOMPARE(lamp ? m_lamp(on) : m_sound(on), -1);
}

// Each row gives the bursts to send, the pause between them, whether they go through send() or
// sendAtOnce(), and the scans expected. The long code has 10 * 150 = 1500 characters, so it must
// arrive as 1024 and then 476.
void QrScannerSerialTest::deliversScans_data() {
  QTest::addColumn<QStringList>("bursts");
  QTest::addColumn<int>("pauseMs");
  QTest::addColumn<bool>("atLineRate");
  QTest::addColumn<QStringList>("scans");
  const QString longCode = QString("0123456789").repeated(150);
  QTest::newRow("one scan") << QStringList{"ABC1234567"} << 0 << true << QStringList{"ABC1234567"};
  QTest::newRow("gap shorter than the pause")
      << QStringList{"ABC12", "34567"} << 50 << true << QStringList{"ABC1234567"};
  // The second scan starts as soon as the first was delivered, at the end of its 200 ms pause.
  // A fixed pause would not do on a busy machine: a reader thread held longer than that pause
  // finds both scans waiting at once, as one.
  QTest::newRow("next scan right after the pause") << QStringList{"FIRST-CODE", "SECOND-CODE"} << kUntilDelivered
                                                   << true << QStringList{"FIRST-CODE", "SECOND-CODE"};
  QTest::newRow("longer than 1024 bytes at line rate")
      << QStringList{longCode} << 0 << true << QStringList{longCode.left(1024), longCode.mid(1024)};
  // The rest is waiting when the first 1024 bytes are read: it must not be thrown away.
  QTest::newRow("longer than 1024 bytes at once")
      << QStringList{longCode} << 0 << false << QStringList{longCode.left(1024), longCode.mid(1024)};
}

void QrScannerSerialTest::deliversScans() {
  QFETCH(QStringList, bursts);
  QFETCH(int, pauseMs);
  QFETCH(bool, atLineRate);
  QFETCH(QStringList, scans);
  PtyPeer& scanner = attach(1, Device::Scanner);
  QCOMPARE(m_init(), 0);
  startReading();

  for (int i = 0; i < bursts.size(); ++i) {
    // Before burst i, i scans must have arrived. This works because in the row that uses
    // kUntilDelivered each burst is a scan of its own.
    if (i > 0 && pauseMs == kUntilDelivered)
      QVERIFY(waitForScans(i));
    else if (i > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    if (atLineRate)
      scanner.send(bursts[i].toStdString());
    else
      scanner.sendAtOnce(bursts[i].toStdString());
  }
  QVERIFY(waitForScans(scans.size()));
  // The fetched column named scans hides the method, hence this->.
  QCOMPARE(this->scans(), scans);
  for (const RecordedEvent& event : m_recorder->events()) {
    QCOMPARE(event.event, 0);
    QCOMPARE(event.user, static_cast<void*>(m_recorder.get()));
    // The callback must come from the plug-in's own thread, not from inside a call the test makes.
    QVERIFY(event.thread != std::this_thread::get_id());
  }
  QCOMPARE(m_stop(), 0);
  QVERIFY(m_env->pluginLog().contains("(JXRreaderImpl::ThreadFunc) Detect the QRcode"));
}

void QrScannerSerialTest::storesScansWithoutACallback() {
  PtyPeer& scanner = attach(1, Device::Scanner);
  QCOMPARE(m_init(), 0);
  // A null buffer asks for the length alone: 0 before the first scan, 10 once one is stored.
  QCOMPARE(m_getData(nullptr), 0);
  QCOMPARE(m_start(nullptr, nullptr), 0);
  QCOMPARE(m_start(nullptr, nullptr), -1);
  scanner.send("0123456789");
  QTRY_COMPARE(m_getData(nullptr), 10);
  char scan[1025];
  // The filler shows that the terminating zero is written: the comparison takes 11 bytes, the ten
  // digits and the zero that ends the literal, and a leftover x would fail it.
  std::memset(scan, 'x', sizeof scan);
  QCOMPARE(m_getData(scan), 10);
  QCOMPARE(QByteArray(scan, 11), QByteArray("0123456789", 11));
  QCOMPARE(m_getData(scan), 10);  // reading does not clear the scan
  QCOMPARE(m_stop(), 0);
  QCOMPARE(m_stop(), -1);
  // Stopping keeps the last scan, so a host may still fetch it.
  QCOMPARE(m_getData(nullptr), 10);
  const QByteArray log = m_env->pluginLog();
  QVERIFY(log.contains("(JXRreaderImpl::Start) reader CreateThread success!"));
  QVERIFY(log.contains("(JXRreaderImpl::Stop) reader StopThread success!"));
  QVERIFY(!log.contains("Detect the QRcode"));
}

void QrScannerSerialTest::commandsDoNotCutAScan() {
  PtyPeer& scanner = attach(1, Device::Scanner);
  QCOMPARE(m_init(), 0);
  startReading();

  // The commands go out while the reader is between the two halves. Were the input purged or the
  // read ended for them, the first half would be lost or delivered as a scan of its own.
  scanner.send("HALF-");
  QCOMPARE(m_lamp(true), 0);
  QCOMPARE(m_sound(false), 0);
  scanner.send("AND-HALF");
  QVERIFY(waitForScans(1));
  std::this_thread::sleep_for(300ms);
  scanner.send("NEXT");
  QVERIFY(waitForScans(2));
  QCOMPARE(scans(), QStringList({"HALF-AND-HALF", "NEXT"}));
  QCOMPARE(receivedBy(scanner), kProbe + "$140000-A93C" + "$150100-9A28");
}

void QrScannerSerialTest::hangUpMidScanIsNoScan() {
  PtyPeer& scanner = attach(1, Device::Scanner);
  QCOMPARE(m_init(), 0);
  startReading();
  scanner.send("COMPLETE");
  QVERIFY(waitForScans(1));

  scanner.send("PART");
  scanner.hangUp();
  QTRY_VERIFY(m_env->pluginLog().contains("(JXRreaderImpl::ThreadFunc) the port failed, reading ends"));
  // Wait for the thread's last log line before counting, so that a late callback for the partial
  // scan could not slip in after the check.
  QTRY_VERIFY(m_env->pluginLog().contains("(JXRreaderImpl::ThreadFunc) thread end"));
  QCOMPARE(m_recorder->count(), 1);
  char scan[1025];
  QCOMPARE(m_getData(scan), 8);
  QCOMPARE(QByteArray(scan), QByteArray("COMPLETE"));
  // The reading was started and not yet stopped, so ScannerStop still answers 0 although the
  // thread has already ended by itself.
  QCOMPARE(m_stop(), 0);
  QCOMPARE(m_deinit(), 0);
}

void QrScannerSerialTest::deinitEndsAScanInProgress() {
  PtyPeer& scanner = attach(1, Device::Scanner);
  QCOMPARE(m_init(), 0);
  // Started without startReading(), since no scan is to be fetched: the recorder just counts, and
  // the count must stay 0.
  QCOMPARE(m_start(&CallbackRecorder::cardEvent, m_recorder.get()), 0);

  // A byte every 20 ms never makes the 200 ms pause that ends a scan, even when this thread is
  // held up for most of that pause on a loaded machine; fewer than 1024 bytes, so no full read
  // ends it either.
  std::atomic<bool> trickling{true};
  std::atomic<int> sent{0};
  auto trickle = std::async(std::launch::async, [&] {
    while (trickling && sent < 1000) {
      scanner.sendAtOnce("7");
      ++sent;
      std::this_thread::sleep_for(20ms);
    }
  });
  // A failing check returns from the test early. The guard, declared after the future, runs first
  // and ends the loop; otherwise the future's destructor would wait until all 1000 bytes were
  // sent, about 20 s at 20 ms each.
  const auto stopTrickle = qScopeGuard([&] {
    trickling = false;
    trickle.wait();
  });
  // Several bytes sent make sure that DeinitScanner meets a scan under way and not an idle reader.
  QTRY_VERIFY(sent >= 5);
  // Run on another thread so that a call that hangs shows up as a timeout in the next line.
  auto deinit = std::async(std::launch::async, [this] { return m_deinit(); });
  QCOMPARE(deinit.wait_for(10s), std::future_status::ready);
  QCOMPARE(deinit.get(), 0);
  QCOMPARE(m_recorder->count(), 0);  // a scan cut short by the stop is not reported
  QVERIFY(!scanner.isExclusive());
}

QTEST_GUILESS_MAIN(QrScannerSerialTest)
#include "tst_qrscanner_serial.moc"
