/*
 * Reads the trace file afresh on each query, so a result holds what was written up to then. The
 * queries build on one another: lines are cut to entries, and entries are sorted into calls and
 * errors. threads() goes back to the raw lines, as the entries have lost their thread field.
 */
#include "vendor_trace.h"

#include <QFile>

namespace quorl::test {

namespace {

const QString kErrorTag = QStringLiteral("ERROR ");

// Lines the rig and the libraries write of their own accord, not for a call.
bool isCall(const QString& entry) {
  return !entry.startsWith(kErrorTag) && !entry.startsWith(QLatin1String("rig: ")) &&
         !entry.startsWith(QLatin1String("callback "));
}

}  // namespace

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

QStringList VendorTrace::entries() const {
  QStringList result;
  // Sections count from 0, so "T t12 f(1) = 0" becomes "f(1) = 0".
  for (const QString& line : lines())
    result << line.section(' ', 2);
  return result;
}

QStringList VendorTrace::calls() const {
  QStringList result;
  for (const QString& entry : entries())
    if (isCall(entry))
      result << entry;
  return result;
}

QStringList VendorTrace::calls(const QString& function) const {
  QStringList result;
  // The bracket makes the name match whole: "open" does not match "openAll(1) = 0".
  for (const QString& call : calls())
    if (call.startsWith(function + '('))
      result << call;
  return result;
}

int VendorTrace::count(const QString& function) const { return calls(function).size(); }

QList<long> VendorTrace::threads(const QString& function) const {
  QList<long> result;
  // Section 1 is a text like "t12", and dropping its first letter leaves the number 12.
  for (const QString& line : lines())
    if (line.section(' ', 2).startsWith(function + '('))
      result << line.section(' ', 1, 1).mid(1).toLong();
  return result;
}

QStringList VendorTrace::errors() const {
  QStringList result;
  for (const QString& entry : entries())
    if (entry.startsWith(kErrorTag))
      result << entry;
  return result;
}

}  // namespace quorl::test
