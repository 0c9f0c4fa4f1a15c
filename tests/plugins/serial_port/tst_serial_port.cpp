/*
 * Checks how COM names turn into device paths and how SerialPort opens, configures, reads, writes
 * and purges, against pseudo-terminals whose far end the test holds. Each test gets a scratch
 * environment and a serial bench in its serial folder; names resolve through that folder first and
 * then through serial.ini in the configuration folder. The read tests set timeouts and let the
 * peer send, pause or hang up, and tell from the return value what ended the read: a byte count, 0
 * for nothing in time, -1 for a failed, aborted or closed port.
 */
#include "pty_peer.h"
#include "scratch_environment.h"
#include "serial_bench.h"
#include "serial_port.h"
#include "serial_port_map.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <future>

using quorl::plugin::SerialPort;
using quorl::test::PtyPeer;
using quorl::test::ScratchEnvironment;
using quorl::test::SerialBench;
using namespace std::chrono_literals;

class SerialPortTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void portNames_data();
  void portNames();
  void resolvesThroughSerialDir_data();
  void resolvesThroughSerialDir();
  void resolvesThroughSerialIni_data();
  void resolvesThroughSerialIni();

  void opensRawWithTheLineSettings();
  void opensExclusively();
  void refusesUnmappedAndNonTerminalPorts();

  void readEndsAtTheTotalTimeout();
  void readJoinsBytesWithinTheInterval();
  void readEndsAtAPauseLongerThanTheInterval();
  void readEndsWhenTheBufferIsFull();
  void hangUpFailsReadWriteAndBytesWaiting();
  void abortEndsReadsUntilResumed();
  void purgeDropsWaitingInput();
  void writeSendsTheBytes();

 private:
  // A device on COM<number> that only listens.
  PtyPeer& attachListener(int number = 3) { return m_bench->attach(number, 1, nullptr); }
  // The bench binds its COM names in this folder and the tests add or look up links in the same
  // one, so both must take the path from here.
  QString serialDir() const { return m_env->root() + "/serial"; }

  std::unique_ptr<ScratchEnvironment> m_env;
  std::unique_ptr<SerialBench> m_bench;
};

void SerialPortTest::init() {
  m_env = std::make_unique<ScratchEnvironment>();
  QVERIFY(m_env->isValid());
  // QFile does not create folders, so the one for serial.ini has to exist before a test writes the
  // file.
  QVERIFY(QDir().mkpath(m_env->configFolder() + "/Quorl/Cfg"));
  m_bench = std::make_unique<SerialBench>(serialDir().toStdString());
}

void SerialPortTest::cleanup() {
  // The bench works in a folder of the scratch environment and therefore goes first.
  m_bench.reset();
  m_env.reset();
}

// From 10 upwards Windows opens a port only through the device namespace, so the prefix starts
// between COM9 and COM10. The name is escaped here: the text itself begins with two backslashes, a
// dot and one more backslash.
void SerialPortTest::portNames_data() {
  QTest::addColumn<int>("number");
  QTest::addColumn<QString>("name");
  QTest::newRow("one digit") << 3 << "COM3";
  QTest::newRow("last one-digit") << 9 << "COM9";
  QTest::newRow("first two-digit") << 10 << "\\\\.\\COM10";
  QTest::newRow("three digits") << 256 << "\\\\.\\COM256";
}

void SerialPortTest::portNames() {
  QFETCH(int, number);
  QFETCH(QString, name);
  QCOMPARE(QString::fromStdString(quorl::plugin::serialPortName(number)), name);
}

void SerialPortTest::resolvesThroughSerialDir_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("found");
  QTest::newRow("COM3") << "COM3" << true;
  QTest::newRow("lower case") << "com3" << true;
  QTest::newRow("device namespace") << "\\\\.\\COM12" << true;
  QTest::newRow("unmapped") << "COM4" << false;
  QTest::newRow("number zero") << "COM0" << false;
  QTest::newRow("trailing text") << "COM3x" << false;
  QTest::newRow("no number") << "COM" << false;
}

void SerialPortTest::resolvesThroughSerialDir() {
  QFETCH(QString, name);
  QFETCH(bool, found);
  PtyPeer& peer = attachListener(3);
  // The same device also gets the name COM12, so the prefixed row has something to find and both
  // names must lead to one path.
  QVERIFY(peer.bindAs(serialDir().toStdString(), 12));
  const std::string device = quorl::plugin::resolveSerialPort(name.toStdString());
  QCOMPARE(!device.empty(), found);
  if (found)
    QCOMPARE(QFileInfo(QString::fromStdString(device)).canonicalFilePath(), QString::fromStdString(peer.devicePath()));
}

// An empty device means that the name must not resolve, and the words "serial dir" stand for the
// path of COM3 in the serial folder. In the last row both sources know COM3, and the folder wins.
void SerialPortTest::resolvesThroughSerialIni_data() {
  QTest::addColumn<QString>("ini");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("device");
  QTest::newRow("port and device") << "[SERIALCOMM]\nCOM5=/dev/ttyUSB0\n"
                                   << "COM5"
                                   << "/dev/ttyUSB0";
  QTest::newRow("blanks and CR LF") << "[ SERIALCOMM ]\r\n COM2 = /dev/ttyS1 \r\n"
                                    << "COM2"
                                    << "/dev/ttyS1";
  QTest::newRow("section without case") << "[serialcomm]\nCOM11=/dev/ttyACM0\n"
                                        << "\\\\.\\COM11"
                                        << "/dev/ttyACM0";
  QTest::newRow("device-namespace key") << "[SERIALCOMM]\n\\\\.\\COM11=/dev/ttyACM0\n"
                                        << "\\\\.\\COM11"
                                        << "/dev/ttyACM0";
  QTest::newRow("comment line") << "[SERIALCOMM]\n;COM5=/dev/ttyUSB0\n"
                                << "COM5"
                                << "";
  QTest::newRow("other section") << "[OTHER]\nCOM5=/dev/ttyUSB0\n"
                                 << "COM5"
                                 << "";
  QTest::newRow("other port") << "[SERIALCOMM]\nCOM15=/dev/ttyUSB0\n"
                              << "COM5"
                              << "";
  QTest::newRow("serial dir first") << "[SERIALCOMM]\nCOM3=/dev/ttyUSB0\n"
                                    << "COM3"
                                    << "serial dir";
}

void SerialPortTest::resolvesThroughSerialIni() {
  QFETCH(QString, ini);
  QFETCH(QString, name);
  QFETCH(QString, device);
  attachListener(3);
  QFile file(m_env->configFolder() + "/Quorl/Cfg/serial.ini");
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(ini.toUtf8());
  // Closing writes out the buffered text; the resolver reads the file through its own handle.
  file.close();
  const QString resolved = QString::fromStdString(quorl::plugin::resolveSerialPort(name.toStdString()));
  if (device == "serial dir")
    QCOMPARE(resolved, serialDir() + "/COM3");
  else
    QCOMPARE(resolved, device);
}

void SerialPortTest::opensRawWithTheLineSettings() {
  PtyPeer& peer = attachListener();
  SerialPort port;
  QVERIFY(port.open("COM3"));
  // Empty settings must give the defaults, 9600 baud with 8 data bits, no parity and one stop bit.
  QVERIFY(port.configure({}));
  const termios line = peer.lineSettings();
  QCOMPARE(cfgetispeed(&line), speed_t(B9600));
  QCOMPARE(cfgetospeed(&line), speed_t(B9600));
  QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
  QCOMPARE(line.c_cflag & (PARENB | CSTOPB), tcflag_t(0));
  QVERIFY(line.c_cflag & CLOCAL);
  // With these flags on, the terminal would change the data on its way in: ICRNL turns a carriage
  // return into a line feed, IXON swallows the flow control bytes and ISTRIP cuts the eighth bit.
  QCOMPARE(line.c_iflag & (INPCK | ICRNL | IXON | ISTRIP), tcflag_t(0));
  // ICANON would hold input back until a line end, and a scan may come without one. ECHO would
  // send it back to the device.
  QCOMPARE(line.c_lflag & (ICANON | ECHO | ISIG), tcflag_t(0));
  QCOMPARE(line.c_oflag & OPOST, tcflag_t(0));
}

void SerialPortTest::opensExclusively() {
  PtyPeer& peer = attachListener();
  SerialPort first;
  QVERIFY(first.open("COM3"));
  QVERIFY(peer.isExclusive());
  SerialPort second;
  QVERIFY(!second.open("COM3"));
  first.close();
  QVERIFY(!peer.isExclusive());
  QVERIFY(second.open("COM3"));
}

void SerialPortTest::refusesUnmappedAndNonTerminalPorts() {
  SerialPort port;
  QVERIFY(!port.open("COM7"));
  // The null device opens like any file but is no terminal, so the name resolves and open() must
  // still refuse it.
  QVERIFY(QFile::link("/dev/null", serialDir() + "/COM7"));
  QVERIFY(!port.open("COM7"));
  QVERIFY(!port.isOpen());
  char byte = 0;
  QCOMPARE(port.read(&byte, 1), -1);
  QCOMPARE(port.write(&byte, 1), -1);
  QCOMPARE(port.bytesWaiting(), -1);
}

void SerialPortTest::readEndsAtTheTotalTimeout() {
  attachListener();
  SerialPort port;
  QVERIFY(port.open("COM3"));
  // The first three numbers are the read timeouts: the longest gap between bytes, the time per
  // byte asked for and a fixed part. For 10 bytes that makes 10 * 10 + 100 = 200 ms; the check
  // allows 5 ms less for timer rounding.
  port.setTimeouts({0, 10, 100, 0, 0});
  char buffer[10];
  QElapsedTimer timer;
  timer.start();
  QCOMPARE(port.read(buffer, sizeof buffer), 0);
  QVERIFY(timer.elapsed() >= 195);
}

void SerialPortTest::readJoinsBytesWithinTheInterval() {
  PtyPeer& peer = attachListener();
  SerialPort port;
  QVERIFY(port.open("COM3"));
  // The gap of 50 ms stays below the 200 ms interval, so both parts belong to one read. The total,
  // 64 * 50 + 200 = 3400 ms, is far enough off not to end it first.
  port.setTimeouts({200, 50, 200, 0, 0});
  auto reading = std::async(std::launch::async, [&] {
    char buffer[64] = {};
    const int n = port.read(buffer, sizeof buffer);
    // A failed read gives -1, which would become a huge length if cast as it is.
    return std::string(buffer, static_cast<size_t>(std::max(n, 0)));
  });
  peer.send("ABC");
  std::this_thread::sleep_for(50ms);  // a gap inside one scan
  peer.send("DEF");
  QCOMPARE(QString::fromStdString(reading.get()), QString("ABCDEF"));
}

void SerialPortTest::readEndsAtAPauseLongerThanTheInterval() {
  PtyPeer& peer = attachListener();
  SerialPort port;
  QVERIFY(port.open("COM3"));
  // The total of 5000 ms is far longer than the 50 ms interval, so each read ends by the pause
  // after its last byte. The second text is sent after the first read has returned and cannot join
  // it.
  port.setTimeouts({50, 0, 5000, 0, 0});
  char buffer[64] = {};
  peer.send("first");
  QCOMPARE(port.read(buffer, sizeof buffer), 5);
  QCOMPARE(QByteArray(buffer, 5), QByteArray("first"));
  peer.send("second");
  QCOMPARE(port.read(buffer, sizeof buffer), 6);
  QCOMPARE(QByteArray(buffer, 6), QByteArray("second"));
}

void SerialPortTest::readEndsWhenTheBufferIsFull() {
  PtyPeer& peer = attachListener();
  SerialPort port;
  QVERIFY(port.open("COM3"));
  // With an interval of 0 a pause does not end the read, which leaves the full buffer: 7 of the 10
  // bytes are taken and 3 stay waiting.
  port.setTimeouts({0, 0, 5000, 0, 0});
  peer.sendAtOnce("0123456789");
  char buffer[7] = {};
  QCOMPARE(port.read(buffer, sizeof buffer), 7);
  QCOMPARE(QByteArray(buffer, 7), QByteArray("0123456"));
  QCOMPARE(port.bytesWaiting(), 3);
}

void SerialPortTest::hangUpFailsReadWriteAndBytesWaiting() {
  PtyPeer& peer = attachListener();
  SerialPort port;
  QVERIFY(port.open("COM3"));
  port.setTimeouts({0, 0, 10000, 0, 1000});
  auto reading = std::async(std::launch::async, [&] {
    char buffer[64];
    return port.read(buffer, sizeof buffer);
  });
  peer.send("partial");
  peer.hangUp();
  // The read may last 10 s by its timeout, so being back within 5 s shows that the hang-up ended
  // it. The 7 bytes already sent are not reported: the result is -1.
  QCOMPARE(reading.wait_for(5s), std::future_status::ready);
  QCOMPARE(reading.get(), -1);
  QCOMPARE(port.bytesWaiting(), -1);
  QCOMPARE(port.write("x", 1), -1);
}

void SerialPortTest::abortEndsReadsUntilResumed() {
  PtyPeer& peer = attachListener();
  SerialPort port;
  QVERIFY(port.open("COM3"));
  port.setTimeouts({0, 0, 60000, 0, 0});
  char buffer[4] = {};
  auto reading = std::async(std::launch::async, [&] { return port.read(buffer, sizeof buffer); });
  // Still blocked after 50 ms, so the abort meets a read in progress.
  QCOMPARE(reading.wait_for(50ms), std::future_status::timeout);
  QVERIFY(port.abortReads());
  QCOMPARE(reading.wait_for(10s), std::future_status::ready);
  QCOMPARE(reading.get(), -1);

  peer.sendAtOnce("kept");
  QTRY_COMPARE(port.bytesWaiting(), 4);
  // The abort holds for later reads too, even with input waiting, and it discards nothing: the
  // same 4 bytes are read after resumeReads().
  QCOMPARE(port.read(buffer, sizeof buffer), -1);
  QVERIFY(port.resumeReads());
  QCOMPARE(port.read(buffer, sizeof buffer), 4);
  QCOMPARE(QByteArray(buffer, 4), QByteArray("kept"));
}

void SerialPortTest::purgeDropsWaitingInput() {
  PtyPeer& peer = attachListener();
  SerialPort port;
  QVERIFY(port.open("COM3"));
  peer.sendAtOnce("stale");
  // Wait until the bytes have arrived; purging too early would leave them to come in afterwards.
  QTRY_COMPARE(port.bytesWaiting(), 5);
  QVERIFY(port.purge(quorl::plugin::kPurgeRxClear | quorl::plugin::kPurgeTxClear));
  QCOMPARE(port.bytesWaiting(), 0);
}

void SerialPortTest::writeSendsTheBytes() {
  PtyPeer& peer = attachListener();
  SerialPort port;
  QVERIFY(port.open("COM3"));
  port.setTimeouts({0, 0, 0, 100, 500});
  // Holds a zero byte, hence the explicit length, and a line feed and carriage return that output
  // processing could alter. The write timeouts allow 5 * 100 + 500 = 1000 ms.
  const std::string bytes("\x7e\x00\x0a\x0d\xff", 5);
  QCOMPARE(port.write(bytes.data(), bytes.size()), 5);
  QVERIFY(peer.waitForReceived(5, 2s));
  QCOMPARE(QByteArray::fromStdString(peer.received()), QByteArray::fromStdString(bytes));
}

QTEST_GUILESS_MAIN(SerialPortTest)
#include "tst_serial_port.moc"
