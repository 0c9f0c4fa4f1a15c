// The fingerprint plug-in links its vendor library by import: a plug-in
// folder without that library, or with one that lacks an entry point, does
// not load at all; with the library beside it, the copy works.
#include "plugin_copy.h"
#include "plugin_library.h"
#include "scratch_environment.h"

#include <QtTest>

using quorl::test::PluginLibrary;
using quorl::test::ScratchEnvironment;

class BiokeyReaderLoadingTest : public QObject {
  Q_OBJECT

 private slots:
  void loadsOnlyBesideACompleteLibrary_data();
  void loadsOnlyBesideACompleteLibrary();
};

void BiokeyReaderLoadingTest::loadsOnlyBesideACompleteLibrary_data() {
  QTest::addColumn<QString>("library");
  QTest::addColumn<QString>("error");  // empty: the copy loads
  QTest::newRow("no library") << QString() << "libZAZAPIt.so";
  QTest::newRow("an entry point missing")
      << QStringLiteral(QUORL_TEST_BIN_DIR "/stubs/libzazapit_without_match.so") << "ZAZMatch";
  QTest::newRow("the library") << quorl::test::pluginFolder("biokey_reader") + "/libZAZAPIt.so" << QString();
}

void BiokeyReaderLoadingTest::loadsOnlyBesideACompleteLibrary() {
  QFETCH(QString, library);
  QFETCH(QString, error);
  ScratchEnvironment scratch;
  QMap<QString, QString> besideIt;
  if (!library.isEmpty())
    besideIt.insert("libZAZAPIt.so", library);
  const QString copyPath = quorl::test::copyPluginInto(scratch.root(), "biokey_reader", besideIt);
  QVERIFY(!copyPath.isEmpty());
  PluginLibrary copy(copyPath);
  if (!error.isEmpty()) {
    QVERIFY(!copy.isLoaded());
    QVERIFY2(copy.errorString().contains(error), qPrintable(copy.errorString()));
    return;
  }
  QVERIFY2(copy.isLoaded(), qPrintable(copy.errorString()));
  QCOMPARE(copy.entry<int()>("InitBiokey")(), 0);
  QCOMPARE(copy.entry<int()>("DeinitBiokey")(), 0);
}

QTEST_GUILESS_MAIN(BiokeyReaderLoadingTest)
#include "tst_biokey_reader_loading.moc"
