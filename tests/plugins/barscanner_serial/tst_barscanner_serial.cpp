// The serial barcode scanner plug-in loaded as a host loads it, with scanners
// and other devices on pseudo-terminals bound to COM names.
#include "plugin_library.h"
#include "pty_peer.h"
#include "scanner_poll_api.h"
#include "scratch_environment.h"
#include "serial_bench.h"

#include <QScopeGuard>
#include <QtTest>

#include <cstring>
#include <future>
#include <map>
#include <memory>

using quorl::plugin::SerialPort;
using quorl::test::PluginLibrary;
using quorl::test::PtyPeer;
using quorl::test::ScratchEnvironment;
using quorl::test::SerialBench;
using namespace std::chrono_literals;

namespace {

// Each probe and setting frame below is nine bytes. attach has the bench split the plug-in's
// output at this length, and enableFails uses it to turn a frame count into a byte count.
constexpr size_t kFrameSize = 9;
const QByteArray kProbe = QByteArray::fromHex("7E000701000001ABCD");
// fromHex skips the spaces, so this is 36 bytes, four frames in sending order. The off sequence
// differs in the first three frames and shares the fourth.
const QByteArray kSettingsOn =
    QByteArray::fromHex("7E0008010000D4ABCD 7E000801000C0FABCD 7E000801000D82ABCD 7E000901000000DEC8");
const QByteArray kSettingsOff =
    QByteArray::fromHex("7E0008010000C0ABCD 7E000801000C00ABCD 7E000801000D02ABCD 7E000901000000DEC8");
// The explicit length keeps the zero bytes. Without it the string would end after 0x02 and be the
// same as the answer of the "short" device.
const std::string kAccepted("\x02\x00\x00\x01\x00\x33\x31", 7);

// How a device answers: the probe, then each setting frame in turn.
struct Answers {
  std::string probe;
  // An entry holding an empty string stands for a setting frame the device leaves unanswered.
  std::map<int, std::string> settings;  // by setting number from 1; the rest accepted
};

// A name not listed here falls through to the last return and acts as a silent device, so a
// misspelt name in a data row gives silence and no error.
Answers answersOf(const std::string& device) {
  if (device == "scanner" || device == "busy")
    return {kAccepted, {}};
  // Differs from the accepted answer in the first byte only, 0x06 for 0x02, while "nak" differs in
  // the second byte only. Together they test both bytes.
  if (device == "other")
    return {std::string("\x06\x00\x00\x01\x00\x33\x31", 7), {}};
  if (device == "nak")
    return {std::string("\x02\x01\x00\x01\x00\x33\x31", 7), {}};
  if (device == "short")
    return {std::string("\x02", 1), {}};
  // The device passes the probe and takes setting 1, then refuses setting 2 with 0x01 in the
  // second byte.
  if (device == "reject2")
    return {kAccepted, {{2, std::string("\x02\x01\x00\x01\x00\x33\x31", 7)}}};
  if (device == "silent1")
    return {kAccepted, {{1, std::string()}}};
  return {};  // silent
}

QByteArray receivedBy(const PtyPeer& peer) { return QByteArray::fromStdString(peer.received()); }

}  // namespace

// The library is loaded once for the whole run. Qt Test calls init and cleanup around each test
// function and each data row, so every row starts with one use of the plug-in, an empty bench and
// a new log.
class BarscannerSerialTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void useCountAndCallsWithoutACell();
  void openPortFindsTheScanner_data();
  void openPortFindsTheScanner();
  void holdsThePortExclusivelyAt9600_8N1();
  void failedReopenLeavesNoPort_data();
  void failedReopenLeavesNoPort();
  void enableSendsTheSettingFrames_data();
  void enableSendsTheSettingFrames();
  void enableFails_data();
  void enableFails();
  void getDataReadsCodes_data();
  void getDataReadsCodes();
  void getDataFailures();

 private:
  PtyPeer& attach(int number, const std::string& device);

  std::unique_ptr<PluginLibrary> m_plugin;
  InitScannerFn m_init = nullptr;
  DeinitScannerFn m_deinit = nullptr;
  openPortFn m_openPort = nullptr;
  closePortFn m_closePort = nullptr;
  enableFn m_enable = nullptr;
  getDataFn m_getData = nullptr;

  // The bench keeps its folder below this environment's root, so the environment is made first and
  // dropped last.
  std::unique_ptr<ScratchEnvironment> m_env;
  std::unique_ptr<SerialBench> m_bench;
};

// Resolves the six entry points once. If a check fails here, Qt Test runs none of the test
// functions, so they can call the pointers without testing them for null.
void BarscannerSerialTest::initTestCase() {
  m_plugin = std::make_unique<PluginLibrary>(quorl::test::pluginPath("barscanner_serial"));
  QVERIFY2(m_plugin->isLoaded(), qPrintable(m_plugin->errorString()));
  m_init = m_plugin->entry<int()>("InitScanner");
  m_deinit = m_plugin->entry<int()>("DeinitScanner");
  m_openPort = m_plugin->entry<int(int)>("openPort");
  m_closePort = m_plugin->entry<int()>("closePort");
  m_enable = m_plugin->entry<int(int)>("enable");
  m_getData = m_plugin->entry<int(char*)>("getData");
  QVERIFY(m_init && m_deinit && m_openPort && m_closePort && m_enable && m_getData);
}

void BarscannerSerialTest::init() {
  m_env = std::make_unique<ScratchEnvironment>();
  QVERIFY(m_env->isValid());
  m_bench = std::make_unique<SerialBench>((m_env->root() + "/serial").toStdString());
  // Takes the one use that each test starts with. Tests that count uses must include it.
  QCOMPARE(m_init(), 0);
}

void BarscannerSerialTest::cleanup() {
  // Gives back whatever uses the test left, until the plug-in reports -1 for none. A test that
  // stopped early may have left several. This comes before the bench goes, so the plug-in has let
  // go of its ports by then.
  while (m_deinit() == 0) { }
  m_bench.reset();
  m_env.reset();
}

PtyPeer& BarscannerSerialTest::attach(int number, const std::string& device) {
  const Answers answers = answersOf(device);
  // Shared ownership lets the counter outlive this call, because the bench keeps using the
  // callback after attach returns. Copies of the callback also count together.
  auto settingsSeen = std::make_shared<int>(0);
  PtyPeer& peer = m_bench->attach(number, kFrameSize, [answers, settingsSeen](const std::string& frame) {
    // The probe is answered before the counter moves, so probing a device again does not shift its
    // setting numbers.
    if (frame == kProbe.toStdString())
      return answers.probe;
    // The counter goes up before the lookup, so the first setting frame is number 1. With
    // "reject2", frame 1 is not in the map and is accepted, and frame 2 finds the rejection.
    const auto answer = answers.settings.find(++*settingsSeen);
    return answer == answers.settings.end() ? kAccepted : answer->second;
  });
  // Something else already holds this port, so the plug-in cannot open it and the device gets no
  // probe.
  if (device == "busy")
    m_bench->holdOpen(number);
  return peer;
}

void BarscannerSerialTest::useCountAndCallsWithoutACell() {
  // Gives back the use taken in init. With none left, the port calls and a further DeinitScanner
  // must all return -1.
  QCOMPARE(m_deinit(), 0);
  // Room for the 1024 bytes one getData call can deliver, plus the closing zero.
  char code[1025];
  QCOMPARE(m_openPort(0), -1);
  QCOMPARE(m_closePort(), -1);
  QCOMPARE(m_enable(1), -1);
  QCOMPARE(m_getData(code), -1);
  QCOMPARE(m_deinit(), -1);

  PtyPeer& scanner = attach(3, "scanner");
  QCOMPARE(m_init(), 0);
  QCOMPARE(m_init(), 0);
  // The instance exists here but no port is open, which is also a failure for closePort.
  QCOMPARE(m_closePort(), -1);
  QCOMPARE(m_openPort(3), 0);
  // Two uses were taken, so the first DeinitScanner succeeds but must leave the port held.
  QCOMPARE(m_deinit(), 0);
  QVERIFY(scanner.isExclusive());
  QCOMPARE(m_deinit(), 0);  // the last one closes the port
  QVERIFY(!scanner.isExclusive());
  QCOMPARE(m_deinit(), -1);

  // After the last use is gone, a new InitScanner must give a plug-in that can open the same port
  // again.
  QCOMPARE(m_init(), 0);
  QCOMPARE(m_openPort(3), 0);
  QCOMPARE(m_closePort(), 0);
  QCOMPARE(m_closePort(), -1);
  QVERIFY(!scanner.isExclusive());
}

// Port 0 asks for a search upward from COM1, and any other value names one port. A found value of
// 0 means that openPort must fail.
void BarscannerSerialTest::openPortFindsTheScanner_data() {
  QTest::addColumn<int>("port");
  QTest::addColumn<QString>("devices");
  QTest::addColumn<int>("found");
  QTest::addColumn<QString>("logLine");
  // With no port mapped the search runs to its end, so the failure logged for COM256 shows that
  // the whole range was tried.
  QTest::newRow("search, nothing mapped") << 0 << "" << 0 << "(JXRreaderImpl::createFile) 256 CreateFile() failed";
  QTest::newRow("search past wrong answers")
      << 0 << "1:other 3:nak 4:short 5:scanner" << 5
      << "(JXRreaderImpl::createFile) 4 (buffer[0] != 0x02)&&(buffer[1] != 0x00)";
  QTest::newRow("search past a silent device to COM12")
      << 0 << "1:silent 12:scanner" << 12 << "(JXRreaderImpl::createFile) 1  ReadFile() time out";
  QTest::newRow("search past a busy scanner")
      << 0 << "2:busy 7:scanner" << 7 << "(JXRreaderImpl::createFile) 2 CreateFile() failed";
  QTest::newRow("search to COM256") << 0 << "256:scanner" << 256 << "(JXRreaderImpl::createFile) 256 open COM success";
  QTest::newRow("given COM3") << 3 << "3:scanner" << 3 << "(JXRreaderImpl::createFile) 3 open COM success";
  QTest::newRow("given COM12") << 12 << "12:scanner" << 12 << "(JXRreaderImpl::createFile) 12 open COM success";
  QTest::newRow("given port silent") << 3 << "3:silent" << 0 << "(JXRreaderImpl::createFile) 3  ReadFile() time out";
  QTest::newRow("given port unmapped") << 3 << "4:scanner" << 0 << "(JXRreaderImpl::createFile) 3 CreateFile() failed";
  // No log line is named for this row. It checks that the call fails and that the scanner on COM1
  // is neither probed nor held.
  QTest::newRow("negative port") << -1 << "1:scanner" << 0 << "";
}

void BarscannerSerialTest::openPortFindsTheScanner() {
  QFETCH(int, port);
  QFETCH(QString, devices);
  QFETCH(int, found);
  QFETCH(QString, logLine);
  const auto layout = quorl::test::deviceLayout(devices.toStdString());
  for (const auto& [number, device] : layout)
    attach(number, device);

  QCOMPARE(m_openPort(port), found ? 0 : -1);

  for (const auto& [number, device] : layout) {
    const PtyPeer& peer = m_bench->device(number);
    const bool busy = device == "busy";
    // A search stops at the first scanner, so devices above it must get nothing. For "2:busy
    // 7:scanner" only COM7 is probed, and if nothing is found every device that is not busy is
    // probed. A given port is the only one touched.
    const bool probed = !busy && (port == 0 ? (!found || number <= found) : number == port);
    if (probed)
      QVERIFY(peer.waitForReceived(kFrameSize, 2s));
    QCOMPARE(receivedBy(peer), probed ? kProbe : QByteArray());
    // Ports tried without success must have been released. A busy port still counts as exclusive
    // because of its other holder.
    QCOMPARE(peer.isExclusive(), number == found || busy);
  }
  QVERIFY(m_env->pluginLog().contains(logLine.toUtf8()));
  QCOMPARE(m_closePort(), found ? 0 : -1);
}

void BarscannerSerialTest::holdsThePortExclusivelyAt9600_8N1() {
  PtyPeer& scanner = attach(1, "scanner");
  QCOMPARE(m_openPort(1), 0);
  QVERIFY(quorl::test::isRaw9600_8N1(scanner.lineSettings()));
  SerialPort otherProgram;
  // A second opening must fail while the plug-in holds the port and succeed once closePort has
  // returned.
  QVERIFY(!otherProgram.open("COM1"));
  QCOMPARE(m_closePort(), 0);
  QVERIFY(otherProgram.open("COM1"));
}

// Each row opens COM3 successfully and then makes a second openPort call that fails, on COM4 or on
// COM3 itself.
void BarscannerSerialTest::failedReopenLeavesNoPort_data() {
  QTest::addColumn<int>("reopen");
  QTest::addColumn<QString>("otherDevice");
  QTest::addColumn<bool>("deviceGone");
  QTest::newRow("other port silent") << 4 << "silent" << false;
  // The scanner's accepted answer must not pass for this one-byte answer.
  QTest::newRow("other port answers one byte") << 4 << "short" << false;
  QTest::newRow("same port, device gone") << 3 << "silent" << true;
}

void BarscannerSerialTest::failedReopenLeavesNoPort() {
  QFETCH(int, reopen);
  QFETCH(QString, otherDevice);
  QFETCH(bool, deviceGone);
  PtyPeer& scanner = attach(3, "scanner");
  attach(4, otherDevice.toStdString());
  QCOMPARE(m_openPort(3), 0);
  if (deviceGone)
    scanner.hangUp();
  QCOMPARE(m_openPort(reopen), -1);
  // COM3 must be released even when the failed call was for COM4: the old port is not kept as a
  // fallback.
  QVERIFY(!scanner.isExclusive());
  char code[1025];
  // The instance is still in use, so these failures come from the missing port and not from a
  // missing InitScanner.
  QCOMPARE(m_getData(code), -1);
  QCOMPARE(m_enable(1), -1);
  QCOMPARE(m_closePort(), -1);
}

void BarscannerSerialTest::enableSendsTheSettingFrames_data() {
  QTest::addColumn<int>("on");
  QTest::addColumn<QByteArray>("frames");
  QTest::newRow("on") << 1 << kSettingsOn;
  // The low byte of 0x100 is zero, so a flag cut down to one byte would wrongly read as off.
  QTest::newRow("any non-zero is on") << 0x100 << kSettingsOn;
  QTest::newRow("off") << 0 << kSettingsOff;
}

void BarscannerSerialTest::enableSendsTheSettingFrames() {
  QFETCH(int, on);
  QFETCH(QByteArray, frames);
  PtyPeer& scanner = attach(2, "scanner");
  QCOMPARE(m_openPort(2), 0);
  QCOMPARE(m_enable(on), 0);
  // No wait is needed: enable succeeds only after the last frame has been answered, so the device
  // has already received all of them.
  QCOMPARE(receivedBy(scanner), kProbe + frames);
}

void BarscannerSerialTest::enableFails_data() {
  QTest::addColumn<QString>("device");
  QTest::addColumn<bool>("hangUp");
  // Counts setting frames without the probe. The frame that is refused or left unanswered is
  // included, and nothing may follow it.
  QTest::addColumn<int>("framesSent");
  QTest::addColumn<bool>("portStaysOpen");
  QTest::newRow("second setting rejected") << "reject2" << false << 2 << true;
  QTest::newRow("no answer to a setting") << "silent1" << false << 1 << true;
  // A refusal or a missing answer leaves the port open, but a lost device makes enable close it,
  // so the later closePort returns -1.
  QTest::newRow("device gone") << "scanner" << true << 0 << false;
}

void BarscannerSerialTest::enableFails() {
  QFETCH(QString, device);
  QFETCH(bool, hangUp);
  QFETCH(int, framesSent);
  QFETCH(bool, portStaysOpen);
  PtyPeer& scanner = attach(1, device.toStdString());
  QCOMPARE(m_openPort(1), 0);
  if (hangUp)
    scanner.hangUp();
  QCOMPARE(m_enable(1), -1);
  QCOMPARE(receivedBy(scanner), kProbe + kSettingsOn.left(framesSent * kFrameSize));
  QCOMPARE(m_closePort(), portStaysOpen ? 0 : -1);
}

void BarscannerSerialTest::getDataReadsCodes_data() {
  QTest::addColumn<QStringList>("parts");
  QTest::addColumn<bool>("atLineRate");
  QTest::addColumn<QStringList>("codes");
  // 1500 characters, more than one call can deliver: the first getData returns 1024 and the next
  // the remaining 476.
  const QString longCode = QString("0123456789").repeated(150);
  QTest::newRow("13 characters") << QStringList{"6901234567892"} << true << QStringList{"6901234567892"};
  QTest::newRow("in two parts") << QStringList{"69012", "34567892"} << true << QStringList{"6901234567892"};
  QTest::newRow("longer than 1024 bytes")
      << QStringList{longCode} << false << QStringList{longCode.left(1024), longCode.mid(1024)};
}

void BarscannerSerialTest::getDataReadsCodes() {
  QFETCH(QStringList, parts);
  QFETCH(bool, atLineRate);
  QFETCH(QStringList, codes);
  PtyPeer& scanner = attach(1, "scanner");
  QCOMPARE(m_openPort(1), 0);

  // The code comes while getData waits for it.
  auto presenting = std::async(std::launch::async, [&] {
    for (const QString& part : parts) {
      if (atLineRate) {
        // Gives getData time to start waiting, and in the two-part row puts a pause inside the
        // code. The call must still join 5 and 8 characters into 13.
        std::this_thread::sleep_for(100ms);
        scanner.send(part.toStdString());
      } else {
        scanner.sendAtOnce(part.toStdString());
      }
    }
  });
  // A failed check returns early, and the sending thread uses locals of this function, so it has
  // to finish before they go.
  const auto waitForPresenting = qScopeGuard([&] { presenting.wait(); });
  for (const QString& expected : codes) {
    char code[1025];
    // Filled with a visible character so that a missing closing zero shows up in the comparison,
    // which covers one byte more than the code.
    std::memset(code, 'x', sizeof code);
    QCOMPARE(m_getData(code), 0);
    QCOMPARE(QByteArray(code, expected.size() + 1), (expected.toLatin1() + '\0'));
  }
  QVERIFY(!m_env->pluginLog().contains(codes.first().toLatin1()));  // codes stay out of the log
  // The log gives the length in place of the code, for example 13 bytes, or 1024 for the first
  // piece of the long one.
  QVERIFY(
      m_env->pluginLog().contains(QString("(JXRreaderImpl::getData) <%1 bytes>").arg(codes.first().size()).toUtf8()));
}

void BarscannerSerialTest::getDataFailures() {
  PtyPeer& scanner = attach(1, "scanner");
  QCOMPARE(m_openPort(1), 0);
  QCOMPARE(m_getData(nullptr), -1);
  char code[1025];
  QCOMPARE(m_getData(code), -1);  // no code within a second
  QVERIFY(m_env->pluginLog().contains("(JXRreaderImpl::getData)  ReadFile() time out"));

  // The device vanishes after four characters of a code. The part already read must not be handed
  // over as a code: the waiting call fails.
  auto reading = std::async(std::launch::async, [&] { return m_getData(code); });
  scanner.send("PART");
  scanner.hangUp();
  QCOMPARE(reading.get(), -1);
  QVERIFY(m_env->pluginLog().contains("(JXRreaderImpl::getData) ReadFile() failed"));
  QCOMPARE(m_closePort(), -1);  // the failed port was closed
}

QTEST_GUILESS_MAIN(BarscannerSerialTest)
#include "tst_barscanner_serial.moc"
