// The ID card plug-in finds its reader: the remembered port, the USB ports, the
// serial ports of the serial map; "lib.ini" follows the reader when it moved.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QtTest>
#include <memory>

#include "idcard_host.h"
#include "plugin_copy.h"
#include "plugin_library.h"
#include "scratch_environment.h"

using quorl::test::ScratchEnvironment;

namespace {

constexpr int kSamOk = 0x90;
constexpr int kSamSelfTestFailed = 0x60;

// Identifies the file behind a path, to tell a file left in place from one put there anew; 0 if
// the path cannot be looked up.
ino_t inodeOf(const QString& path) {
  struct stat info { };
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A missing file reads as empty, which lets an empty expected content stand for "no lib.ini".
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& content) {
  // Opening a file for writing does not create its folders, so they are made first.
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

}  // namespace

// Runs the plug-in's Init against readers on chosen ports. The host and its loaded libraries are
// shared by all tests, while the scratch folder, the trace and the rig start afresh for each one,
// so a test must not leave an instance of the plug-in behind.
class IdCardPortSearchTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY2(m_host.isReady(), qPrintable(m_host.errorString())); }
  void init();
  void cleanup();

  void searchFindsTheReader_data();
  void searchFindsTheReader();
  void useCountKeepsOneReader();
  void exportsFailWithoutInstance();
  void missingDecoderFailsInit();

 private:
  QString libIni() const { return m_env->configFolder() + QStringLiteral("/Quorl/Cfg/lib.ini"); }
  // Log lines of `level` that contain `text`.
  int logLines(int level, const QString& text) const;

  IdCardHost m_host;
  std::unique_ptr<ScratchEnvironment> m_env;
};

void IdCardPortSearchTest::init() {
  m_env = std::make_unique<ScratchEnvironment>();
  m_host.trace.clear();
  m_host.rig.clear();
  m_host.clearReader();
}

void IdCardPortSearchTest::cleanup() {
  // Deinit answers 0 once per successful Init and then -1, so the loop also clears up after a test
  // that stopped halfway.
  while (m_host.DeinitIdCard() == 0) { }
  // Holds for every test: each opened port was closed, and no call went to a port that was not
  // open.
  QCOMPARE(m_host.openPortCount(), 0);
  QCOMPARE(m_host.closedPortCalls(), 0);
  m_env.reset();
}

int IdCardPortSearchTest::logLines(int level, const QString& text) const { return m_env->pluginLogCount(level, text); }

// Each row gives lib.ini, the readers and the serial map before Init, then the ports opened, the
// file and the log lines expected after it. The opened ports list successful opens only, so a port
// without a reader does not show up there.
void IdCardPortSearchTest::searchFindsTheReader_data() {
  QTest::addColumn<QByteArray>("iniBefore");  // empty: no lib.ini
  QTest::addColumn<QList<int>>("readers");
  QTest::addColumn<QList<int>>("failingSamPorts");
  QTest::addColumn<QStringList>("serialMap");
  QTest::addColumn<bool>("firstOpenFails");
  QTest::addColumn<int>("initResult");
  QTest::addColumn<QList<int>>("openedPorts");
  QTest::addColumn<QByteArray>("iniAfter");
  QTest::addColumn<QStringList>("searched");    // serial ports named in the log
  QTest::addColumn<QStringList>("errorLines");  // level 2
  QTest::addColumn<QStringList>("absentLines");

  const QStringList none;
  // A reader also sits on 1001, yet 1003 alone is opened: the remembered port comes before any
  // search. The lower-case section and the blanks around "=" are accepted.
  QTest::newRow("last port good") << QByteArray("[jx]\nIdcardPort = 1003\n") << QList<int>{1001, 1003} << QList<int>{}
                                  << none << false << 0 << QList<int>{1003} << QByteArray("[jx]\nIdcardPort = 1003\n")
                                  << none << none << QStringList{"OpenLastPort failed"};
  // Nothing answers on the remembered port 5, so the USB search finds 1002 and the file is changed
  // to match.
  QTest::newRow("last port gone") << QByteArray("[JX]\nidcardPort=5\n") << QList<int>{1002} << QList<int>{} << none
                                  << false << 0 << QList<int>{1002} << QByteArray("[JX]\nidcardPort=1002\n") << none
                                  << QStringList{"[JXRidcardImpl::SearchAndOpenPort][OpenLastPort failed]"} << none;
  // Port 1001 opens but its SAM reports a failed self-test. It is opened once as the remembered
  // port and once more by the USB search, which then goes on to 1004; hence 1001, 1001, 1004.
  QTest::newRow("last port's SAM fails")
      << QByteArray("[JX]\nidcardPort=1001\n") << QList<int>{1004} << QList<int>{1001} << none << false << 0
      << QList<int>{1001, 1001, 1004} << QByteArray("[JX]\nidcardPort=1004\n") << none
      << QStringList{"[JXRidcardImpl::GetPortStatu]port 1001: SAM_A 自检失败，不能接收命令! "} << none;
  // The first open is made to fail, so the remembered port is given up and the USB search then
  // finds the same port. As the number has not changed, the file must not be written again.
  QTest::newRow("same port found again") << QByteArray("; reader port\n[JX]\nidcardPort=1001\n") << QList<int>{1001}
                                         << QList<int>{} << none << true << 0 << QList<int>{1001}
                                         << QByteArray("; reader port\n[JX]\nidcardPort=1001\n") << none
                                         << QStringList{"OpenLastPort failed"} << none;
  // Without a lib.ini, a successful search creates one with the section and the key.
  QTest::newRow("USB found, no lib.ini") << QByteArray() << QList<int>{1005} << QList<int>{} << none << false << 0
                                         << QList<int>{1005} << QByteArray("[JX]\nidcardPort=1005\n") << none << none
                                         << none;
  // Just the value of the port key changes; the other section, the blank line and the key after it
  // stay as they were.
  QTest::newRow("other keys kept") << QByteArray("[Other]\na=1\n\n[JX]\nidcardPort=7\nmode=2\n") << QList<int>{1002}
                                   << QList<int>{} << none << false << 0 << QList<int>{1002}
                                   << QByteArray("[Other]\na=1\n\n[JX]\nidcardPort=1002\nmode=2\n") << none << none
                                   << none;
  // The section exists without the key. The new key goes after the section's last key and before
  // the blank line, and the section name keeps its lower case.
  QTest::newRow("key added to its section")
      << QByteArray("[jx]\nmode=2\n\n[Other]\na=1\n") << QList<int>{1002} << QList<int>{} << none << false << 0
      << QList<int>{1002} << QByteArray("[jx]\nmode=2\nidcardPort=1002\n\n[Other]\na=1\n") << none << none << none;
  // The reader is on serial port 12, so the USB search fails first. COM17 leads the map but is not
  // searched, because COM3 and COM12 come before it and the search ends at 12. A name with the
  // "\\.\" prefix counts as a port too.
  QTest::newRow("serial found") << QByteArray() << QList<int>{12} << QList<int>{}
                                << QStringList{"COM17", "COM3", "\\\\.\\COM12"} << false << 0 << QList<int>{12}
                                << QByteArray("[JX]\nidcardPort=12\n") << QStringList{"COM3", "\\\\.\\COM12"}
                                << QStringList{"[JXRidcardImpl::SearchAndOpenPort][SearchAndOpenUsbPort failed]"}
                                << none;
  // COM17 is named in the log, but port 17 is not opened although a reader sits there. Init fails
  // and no lib.ini is created.
  QTest::newRow("serial port above 16 skipped")
      << QByteArray() << QList<int>{17} << QList<int>{} << QStringList{"COM17"} << false << -1 << QList<int>{}
      << QByteArray() << QStringList{"COM17"}
      << QStringList{"[JXRidcardImpl::SearchAndOpenPort][SearchAndOpenComPort failed]"} << none;
  // Each stage of the search logs its own failure, and Init adds the last line. No file is written
  // for a search without result.
  QTest::newRow("nothing found") << QByteArray() << QList<int>{} << QList<int>{} << none << false << -1 << QList<int>{}
                                 << QByteArray() << none
                                 << QStringList{"[JXRidcardImpl::SearchAndOpenPort][OpenLastPort failed]",
                                                "[JXRidcardImpl::SearchAndOpenPort][SearchAndOpenUsbPort failed]",
                                                "[JXRidcardImpl::SearchAndOpenPort][SearchAndOpenComPort failed]",
                                                "[JXRidcardImpl::SearchAndOpenPort][SearchPort] Search Idcard Device "
                                                "failed",
                                                "[JXRidcardImpl::Init][Couldn't find device!]"}
                                 << none;
}

void IdCardPortSearchTest::searchFindsTheReader() {
  QFETCH(QByteArray, iniBefore);
  QFETCH(QList<int>, readers);
  QFETCH(QList<int>, failingSamPorts);
  QFETCH(QStringList, serialMap);
  QFETCH(bool, firstOpenFails);
  QFETCH(int, initResult);
  QFETCH(QList<int>, openedPorts);
  QFETCH(QByteArray, iniAfter);
  QFETCH(QStringList, searched);
  QFETCH(QStringList, errorLines);
  QFETCH(QStringList, absentLines);

  if (!iniBefore.isEmpty())
    QVERIFY(writeFile(libIni(), iniBefore));
  // The serial map is written for every row, with an empty section when the row names no ports.
  QByteArray map = "[SERIALCOMM]\n";
  for (const QString& name : serialMap)
    map += name.toUtf8() + "=/dev/null\n";
  QVERIFY(writeFile(m_env->configFolder() + QStringLiteral("/Quorl/Cfg/serial.ini"), map));
  for (int port : readers)
    m_host.addPort(port, kSamOk);
  for (int port : failingSamPorts)
    m_host.addPort(port, kSamSelfTestFailed);
  // Fails a single open, so a later open of the same port can succeed.
  if (firstOpenFails)
    m_host.rig.fail("SDT_OpenPort", 0x01, 1);
  // Taken before Init, to compare with the file found afterwards.
  const ino_t inodeBefore = inodeOf(libIni());

  QCOMPARE(m_host.InitIdCard(), initResult);
  QCOMPARE(m_host.openedPorts(), openedPorts);
  // After success exactly one port stays open. Ports tried on the way, such as one whose SAM
  // failed, must have been closed again, and after a failure none is left open.
  QCOMPARE(m_host.openPortCount(), initResult == 0 ? 1 : 0);
  QCOMPARE(readAll(libIni()), iniAfter);
  if (iniAfter == iniBefore && !iniBefore.isEmpty())
    QCOMPARE(inodeOf(libIni()), inodeBefore);  // not written again
  for (const QString& line : errorLines)
    QVERIFY2(logLines(2, line) > 0, qPrintable(line));
  for (const QString& line : absentLines)
    QVERIFY2(!m_env->pluginLog().contains(line.toUtf8()), qPrintable(line));
  // The total is checked before the names: together they rule out both an unexpected port and a
  // port searched twice.
  QCOMPARE(logLines(4, QStringLiteral("[JXRidcardImpl::SearchAndOpenComPort][Search Serial Com] ")), searched.size());
  for (const QString& name : searched)
    QCOMPARE(logLines(4, QStringLiteral("[JXRidcardImpl::SearchAndOpenComPort][Search Serial Com] ") + name), 1);
}

// Init and Deinit are counted: the second Init opens nothing, and the port is closed by the Deinit
// that matches the first Init.
void IdCardPortSearchTest::useCountKeepsOneReader() {
  m_host.addPort(1001, kSamOk);
  QCOMPARE(m_host.InitIdCard(), 0);
  QCOMPARE(m_host.InitIdCard(), 0);
  QCOMPARE(m_host.openedPorts(), QList<int>{1001});
  QCOMPARE(m_host.DeinitIdCard(), 0);
  QCOMPARE(m_host.openPortCount(), 1);
  // The instance still answers after the first Deinit; 1 is the length of an empty field with its
  // final NUL.
  QCOMPARE(m_host.GetIdCardData(1, nullptr), 1);
  QCOMPARE(m_host.DeinitIdCard(), 0);
  QCOMPARE(m_host.openPortCount(), 0);
  // The count is used up, so a further Deinit fails, and so do the getters.
  QCOMPARE(m_host.DeinitIdCard(), -1);
  QCOMPARE(m_host.GetIdCardData(1, nullptr), -1);
}

// Without an Init every export reports failure, leaves the caller's buffers and numbers alone and
// does not reach the reader. GetIdCardPhoto shows its failure as a null bitmap.
void IdCardPortSearchTest::exportsFailWithoutInstance() {
  // Recognisable values, so that a write to any of these outputs would show in the checks below.
  char text[8] = "keep";
  unsigned char bytes[4] = {7, 7, 7, 7};
  int length = 99;
  int finger = 99;
  QCOMPARE(m_host.DeinitIdCard(), -1);
  QCOMPARE(m_host.ReadIdCard(), -1);
  QCOMPARE(m_host.DiscernIdCard([](int, void*) {}, nullptr), -1);
  QCOMPARE(m_host.StopIdCardDiscern(), -1);
  QCOMPARE(m_host.GetIdCardData(1, text), -1);
  QCOMPARE(m_host.GetIdCardPhoto(), HBITMAP{nullptr});
  QCOMPARE(m_host.GetIdcardFPData(bytes, &length), -1);
  QCOMPARE(m_host.GetIdcardFPDataEx(1, bytes, &length), -1);
  QCOMPARE(m_host.GetFingerFromIdcardFPData(1, &finger), -1);
  QCOMPARE(QByteArray(text), QByteArray("keep"));
  QCOMPARE(bytes[0], 7);
  QCOMPARE(length, 99);
  QCOMPARE(finger, 99);
  QVERIFY(m_host.readerCalls().isEmpty());
}

// A plug-in folder without the photo decoder: Init fails, every time, before any port is touched.
void IdCardPortSearchTest::missingDecoderFailsInit() {
  const QString folder = quorl::test::copiedPluginFolder(m_env->root(), QStringLiteral("idcard_quorl"));
  // The reader library goes along with the copy, so the photo decoder is the one thing that this
  // plug-in folder lacks.
  const QString copy = quorl::test::copyPluginInto(
      m_env->root(), QStringLiteral("idcard_quorl"),
      {{QStringLiteral("libsdtapi.so"), quorl::test::pluginFolder(QStringLiteral("idcard_quorl")) + "/libsdtapi.so"}});
  QVERIFY(!copy.isEmpty());
  const quorl::test::PluginLibrary plugin(copy);
  QVERIFY2(plugin.isLoaded(), qPrintable(plugin.errorString()));
  // The entries are looked up in the copy, because those of m_host belong to the complete plug-in.
  const auto initIdCard = plugin.entry<decltype(::InitIdCard)>("InitIdCard");
  const auto readIdCard = plugin.entry<decltype(::ReadIdCard)>("ReadIdCard");
  QVERIFY(initIdCard && readIdCard);

  QCOMPARE(initIdCard(), -1);
  // The second call must fail like the first: a failed Init may not leave an instance behind that
  // a later Init would merely count.
  QCOMPARE(initIdCard(), -1);
  QCOMPARE(readIdCard(), -1);
  // Two lines for two calls, which shows that loading the decoder was tried afresh each time.
  QCOMPARE(logLines(1, QStringLiteral("[JXRidcardImpl::JXRidcardImpl][LoadLibrary failed]")), 2);
  QCOMPARE(logLines(4, QStringLiteral("[JXRidcardImpl::JXRidcardImpl] ") + folder + "/libWltRS.so"), 2);
}

QTEST_GUILESS_MAIN(IdCardPortSearchTest)
#include "tst_idcard_port_search.moc"
