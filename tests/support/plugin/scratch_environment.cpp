/*
 * Points two environment variables into a temporary folder for the object's life and reads back
 * what plug-ins logged there. The log queries build on one another: the raw text of the log files
 * is split into messages, and the count filters those messages. Each query reads the folder anew,
 * so it sees what was written up to that call.
 */
#include "scratch_environment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace quorl::test {

ScratchEnvironment::ScratchEnvironment() : m_savedConfig(qgetenv("XDG_CONFIG_HOME")), m_savedTemp(qgetenv("TMPDIR")) {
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

QStringList ScratchEnvironment::pluginLogMessages() const {
  // "yyyy-MM-dd hh:mm:ss.zzz [level] pid:tid message"
  static const QRegularExpression line(QStringLiteral("^\\S+ \\S+ (\\[\\d+\\]) \\d+:\\d+ (.*)$"));
  QStringList messages;
  for (const QString& text : QString::fromUtf8(pluginLog()).split('\n', Qt::SkipEmptyParts)) {
    const QRegularExpressionMatch match = line.match(text);
    // A line "D T [2] 10:11 opened" becomes "[2] opened"; lines of another shape are skipped.
    if (match.hasMatch())
      messages << match.captured(1) + ' ' + match.captured(2);
  }
  return messages;
}

int ScratchEnvironment::pluginLogCount(int level, const QString& text) const {
  // For level 2 the tag is "[2] " and the search starts after its four characters, so a text such
  // as "2" cannot match the level itself.
  const QString levelTag = QStringLiteral("[%1] ").arg(level);
  int count = 0;
  for (const QString& message : pluginLogMessages())
    if (message.startsWith(levelTag) && message.midRef(levelTag.size()).contains(text))
      ++count;
  return count;
}

QStringList ScratchEnvironment::tempEntries() const {
  return QDir(tempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

}  // namespace quorl::test
