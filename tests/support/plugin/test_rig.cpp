#include "test_rig.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace quorl::test {

namespace {

// Taken when the program loads, before any test points TMPDIR elsewhere.
const QString kStartTempFolder = QDir::tempPath();

}  // namespace

TestRig::TestRig() : m_folder(kStartTempFolder + QStringLiteral("/quorl-rig-XXXXXX")) { write(); }

TestRig::~TestRig() { qunsetenv("QUORL_RIG"); }

void TestRig::fail(const QString& function, int result, int calls) {
  QJsonObject entry{{QStringLiteral("result"), result}};
  if (calls >= 0)
    entry.insert(QStringLiteral("calls"), calls);
  m_failures.insert(function, entry);
  write();
}

void TestRig::setVendorReader(const QString& library, const QJsonObject& content) {
  m_vendorReaders.insert(library, content);
  write();
}

void TestRig::setVendorReaderKey(const QString& library, const QString& key, const QJsonValue& value) {
  QJsonObject content = vendorReader(library);
  if (value.isUndefined())
    content.remove(key);
  else
    content.insert(key, value);
  setVendorReader(library, content);
}

QJsonObject TestRig::vendorReader(const QString& library) const { return m_vendorReaders.value(library).toObject(); }

void TestRig::clearFailures() {
  m_failures = {};
  write();
}

void TestRig::clear() {
  m_failures = {};
  m_vendorReaders = {};
  write();
}

void TestRig::write() {
  // A new name each time: a change of QUORL_RIG is seen at once. The variable
  // only changes its value while the object lives: the stand-ins' threads read
  // it meanwhile, and adding or removing a variable may move the environment
  // under them.
  const QString path = m_folder.filePath(QStringLiteral("rig-%1.json").arg(++m_version));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    qFatal("cannot write the rig file %s", qPrintable(path));
  file.write(QJsonDocument(
                 QJsonObject{{QStringLiteral("fail"), m_failures}, {QStringLiteral("vendorReaders"), m_vendorReaders}})
                 .toJson());
  file.close();
  qputenv("QUORL_RIG", QFile::encodeName(path));
}

}  // namespace quorl::test
