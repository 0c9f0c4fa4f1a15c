// The program folder copied elsewhere, as an install is: the plug-ins, their
// vendor libraries and the core libraries find each other through
// $ORIGIN-relative run paths only, never through the build folder's path.
#include "plugin_library.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>
#include <link.h>

#include <memory>

namespace {

const QStringList kPlugins = {"idcard_quorl",     "cardreader_multi", "cardreader_rf",    "magcard_reader",
                              "qrscanner_serial", "biokey_reader",    "barscanner_serial"};

bool copyFolder(const QString& from, const QString& to) {
  if (!QDir().mkpath(to))
    return false;
  QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo entry(it.next());
    const QString target = to + "/" + QDir(from).relativeFilePath(entry.filePath());
    if (entry.isDir() ? !QDir().mkpath(target) : !QFile::copy(entry.filePath(), target))
      return false;
  }
  return true;
}

QString run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
    return QString();
  return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The run path entries of a shared library (RUNPATH or RPATH).
QStringList runPaths(const QString& library) {
  static const QRegularExpression kRunPath(R"(\((?:RUNPATH|RPATH)\).*\[(.*)\])");
  QStringList paths;
  for (const QString& line : run("readelf", {"-d", library}).split('\n')) {
    const QRegularExpressionMatch match = kRunPath.match(line);
    if (match.hasMatch())
      paths += match.captured(1).split(':', Qt::SkipEmptyParts);
  }
  return paths;
}

// "<name> => <where>" of every library the loader finds for `library`.
QStringList resolvedLibraries(const QString& library) {
  static const QRegularExpression kResolved(R"(^\s*(\S+) => (.*?)(?: \(0x[0-9a-f]+\))?$)");
  QStringList resolved;
  for (const QString& line : run("ldd", {library}).split('\n')) {
    const QRegularExpressionMatch match = kResolved.match(line);
    if (match.hasMatch())
      resolved += match.captured(1) + " => " + match.captured(2);
  }
  return resolved;
}

}  // namespace

class PluginFolderCopyTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void librariesResolveInsideTheCopy_data();
  void librariesResolveInsideTheCopy();
  void pluginsLoadFromTheCopy();

 private:
  QString m_buildBin = QFileInfo(QStringLiteral(QUORL_BIN_DIR)).canonicalFilePath();
  QTemporaryDir m_root;
  QString m_copy;
};

void PluginFolderCopyTest::initTestCase() {
  QVERIFY(m_root.isValid());
  m_copy = m_root.filePath("installed");
  QVERIFY(copyFolder(m_buildBin, m_copy));
}

void PluginFolderCopyTest::librariesResolveInsideTheCopy_data() {
  QTest::addColumn<QString>("library");
  // The program, its companion and every library of the program folder and the plug-in folders.
  QTest::newRow("quorl_socket") << "quorl_socket";
  QTest::newRow("serviceCompanion") << "serviceCompanion";
  QDirIterator it(m_buildBin, {"*.so"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString library = QDir(m_buildBin).relativeFilePath(it.next());
    QTest::newRow(qPrintable(library)) << library;
  }
}

void PluginFolderCopyTest::librariesResolveInsideTheCopy() {
  QFETCH(QString, library);
  const QString path = m_copy + "/" + library;
  for (const QString& entry : runPaths(path))
    QVERIFY2(entry.startsWith("$ORIGIN"), qPrintable(library + ": run path " + entry));
  const QStringList resolved = resolvedLibraries(path);
  QVERIFY2(!resolved.isEmpty(), qPrintable(library + ": ldd gave nothing"));
  for (const QString& line : resolved) {
    QVERIFY2(!line.endsWith("not found"), qPrintable(library + ": " + line));
    QVERIFY2(!line.contains(m_buildBin), qPrintable(library + ": " + line));
  }
}

// Loaded as a host loads them, the plug-ins take the core library beside the
// copy, not the one in the build folder (this program links neither).
void PluginFolderCopyTest::pluginsLoadFromTheCopy() {
  std::vector<std::unique_ptr<quorl::test::PluginLibrary>> loaded;
  for (const QString& name : kPlugins) {
    loaded.push_back(
        std::make_unique<quorl::test::PluginLibrary>(QStringLiteral("%1/plugins/%2/lib%2.so").arg(m_copy, name)));
    QVERIFY2(loaded.back()->isLoaded(), qPrintable(loaded.back()->errorString()));
  }
  void* core = ::dlopen("libjx.so", RTLD_NOW | RTLD_NOLOAD);
  QVERIFY(core);
  link_map* map = nullptr;
  QCOMPARE(::dlinfo(core, RTLD_DI_LINKMAP, &map), 0);
  QCOMPARE(QFileInfo(QString::fromLocal8Bit(map->l_name)).canonicalFilePath(),
           QFileInfo(m_copy + "/libjx.so").canonicalFilePath());
  ::dlclose(core);
}

QTEST_GUILESS_MAIN(PluginFolderCopyTest)
#include "tst_plugin_folder_copy.moc"
