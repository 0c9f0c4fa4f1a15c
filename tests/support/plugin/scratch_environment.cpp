#include "scratch_environment.h"

#include <QDir>
#include <QFile>

namespace quorl::test {

ScratchEnvironment::ScratchEnvironment()
    : m_savedConfig(qgetenv("XDG_CONFIG_HOME")), m_savedTemp(qgetenv("TMPDIR")) {
  QDir().mkpath(configFolder());
  QDir().mkpath(tempFolder());
  qputenv("XDG_CONFIG_HOME", configFolder().toLocal8Bit());
  qputenv("TMPDIR", tempFolder().toLocal8Bit());
}

ScratchEnvironment::~ScratchEnvironment() {
  qputenv("XDG_CONFIG_HOME", m_savedConfig);
  qputenv("TMPDIR", m_savedTemp);
}

QByteArray ScratchEnvironment::pluginLog() const {
  QByteArray text;
  const QDir logs(configFolder() + QStringLiteral("/Quorl/Log"));
  for (const QString& name : logs.entryList(QDir::Files, QDir::Name)) {
    QFile file(logs.filePath(name));
    if (file.open(QIODevice::ReadOnly))
      text += file.readAll();
  }
  return text;
}

QStringList ScratchEnvironment::tempEntries() const {
  return QDir(tempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

}  // namespace quorl::test
