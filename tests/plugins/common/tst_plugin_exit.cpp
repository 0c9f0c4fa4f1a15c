// A host that exits while a plug-in's worker runs, without Deinit*: the
// worker is stopped and the device closed before the vendor library's own
// state goes, so the exit is clean under the sanitizers and leaves no handle
// open.
#include "plugin_library.h"
#include "scratch_environment.h"
#include "vendor_trace.h"

#include <QProcess>
#include <QtTest>

class PluginExitTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY2(m_trace.isValid(), "QUORL_TRACE is not set"); }
  void exitWithoutDeinitIsClean_data();
  void exitWithoutDeinitIsClean();

 private:
  quorl::test::VendorTrace m_trace;
};

// Every plug-in whose worker calls a vendor library. The serial scanners have
// none: the QR scanner's worker reads its port, the barcode scanner has no worker.
void PluginExitTest::exitWithoutDeinitIsClean_data() {
  QTest::addColumn<QString>("plugin");
  QTest::addColumn<QString>("init");
  QTest::addColumn<QString>("start");
  QTest::addColumn<QString>("callback");
  struct Row {
    const char* plugin;
    const char* init;
    const char* start;
    const char* callback;
  };
  const Row rows[] = {
      {"idcard_quorl", "InitIdCard", "DiscernIdCard", "card"},
      {"cardreader_rf", "InitReader", "ReaderStart", "reader"},
      {"cardreader_multi", "InitReader", "ReaderStart", "reader"},
      {"magcard_reader", "InitMagneticCard", "MagneticCardReaderStart", "card"},
      {"biokey_reader", "InitBiokey", "GetBiokeyTemplate", "card"},
  };
  for (const Row& row : rows)
    QTest::newRow(row.plugin) << QString(row.plugin) << QString(row.init) << QString(row.start)
                              << QString(row.callback);
}

void PluginExitTest::exitWithoutDeinitIsClean() {
  QFETCH(QString, plugin);
  QFETCH(QString, init);
  QFETCH(QString, start);
  QFETCH(QString, callback);
  quorl::test::ScratchEnvironment scratch;
  m_trace.clear();

  QProcess host;
  host.start(QStringLiteral(QUORL_PLUGIN_EXIT_HOST), {quorl::test::pluginPath(plugin), init, start, callback});
  QVERIFY2(host.waitForReadyRead(10000), host.readAllStandardError().constData());
  QCOMPARE(host.readLine().trimmed(), QByteArray("started"));
  // The worker is busy with the vendor library when the host leaves.
  const int callsBefore = m_trace.calls().size();
  QTRY_VERIFY_WITH_TIMEOUT(m_trace.calls().size() >= callsBefore + 3, 10000);
  host.write("exit\n");
  host.closeWriteChannel();
  QVERIFY(host.waitForFinished(20000));

  const QByteArray errors = host.readAllStandardError();
  QVERIFY2(!errors.contains("Sanitizer") && !errors.contains("runtime error"), errors.constData());
  QCOMPARE(host.exitStatus(), QProcess::NormalExit);
  QCOMPARE(host.exitCode(), 0);
  QCOMPARE(m_trace.errors(), QStringList());
}

QTEST_GUILESS_MAIN(PluginExitTest)
#include "tst_plugin_exit.moc"
