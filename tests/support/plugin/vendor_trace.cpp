#include "vendor_trace.h"

#include <QFile>

namespace quorl::test {

VendorTrace::VendorTrace() : m_path(QString::fromLocal8Bit(qgetenv("QUORL_TRACE"))) { }

void VendorTrace::clear() const {
  QFile file(m_path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.close();
}

QStringList VendorTrace::lines() const {
  QFile file(m_path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

QStringList VendorTrace::calls(const QString& library) const {
  const QString prefix = library + ' ';
  QStringList result;
  for (const QString& line : lines())
    if (line.startsWith(prefix) && !line.startsWith(prefix + "ERROR "))
      result << line.mid(prefix.size());
  return result;
}

QStringList VendorTrace::calls(const QString& library, const QString& function) const {
  QStringList result;
  for (const QString& call : calls(library))
    if (call.startsWith(function + '('))
      result << call;
  return result;
}

int VendorTrace::count(const QString& library, const QString& function) const {
  return calls(library, function).size();
}

QStringList VendorTrace::errors() const {
  QStringList result;
  for (const QString& line : lines())
    if (line.section(' ', 1, 1) == QLatin1String("ERROR"))
      result << line;
  return result;
}

}  // namespace quorl::test
