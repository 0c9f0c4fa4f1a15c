/*
 * Loads the plug-in together with its reader and sound libraries and gives tests shortcuts over
 * them. The constructor collects each load and lookup failure in one text instead of stopping at
 * the first, so isReady() has to be checked before calling through the entry pointers. Cards and
 * ports go to the simulated reader as JSON keys in the rig, while the counting methods work from
 * the call trace. Counts therefore run on until the trace is cleared.
 */
#include "idcard_host.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QString kReader = QStringLiteral("sdtapi");

QString hexText(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); }

QString pluginFile(const char* name) {
  return quorl::test::pluginFolder(QStringLiteral("idcard_quorl")) + QLatin1Char('/') + QLatin1String(name);
}

}  // namespace

// The entry pointer's own name doubles as the symbol to look up, so the two cannot differ.
#define QUORL_TEST_BIND(library, name) bind(library, #name, name)

IdCardHost::IdCardHost()
    : m_plugin(quorl::test::pluginPath(QStringLiteral("idcard_quorl"))),
      m_reader(pluginFile("libsdtapi.so")),
      m_sound(QStringLiteral(QUORL_BIN_DIR "/libwinmm.so")) {
  for (const auto* library : {&m_plugin, &m_reader, &m_sound}) {
    if (!library->isLoaded())
      m_error += library->errorString() + QLatin1Char('\n');
  }
  QUORL_TEST_BIND(m_plugin, InitIdCard);
  QUORL_TEST_BIND(m_plugin, DeinitIdCard);
  QUORL_TEST_BIND(m_plugin, DiscernIdCard);
  QUORL_TEST_BIND(m_plugin, StopIdCardDiscern);
  QUORL_TEST_BIND(m_plugin, ReadIdCard);
  QUORL_TEST_BIND(m_plugin, GetIdCardData);
  QUORL_TEST_BIND(m_plugin, GetIdCardPhoto);
  QUORL_TEST_BIND(m_plugin, GetIdcardFPData);
  QUORL_TEST_BIND(m_plugin, GetIdcardFPDataEx);
  QUORL_TEST_BIND(m_plugin, GetFingerFromIdcardFPData);
  QUORL_TEST_BIND(m_reader, sdtSimHoldStep);
  QUORL_TEST_BIND(m_reader, sdtSimWaitHeld);
  QUORL_TEST_BIND(m_reader, sdtSimReleaseStep);
  QUORL_TEST_BIND(m_sound, winmmSimClear);
  QUORL_TEST_BIND(m_sound, winmmSimPlayCount);
  QUORL_TEST_BIND(m_sound, winmmSimLastSound);
}

template <class Fn>
void IdCardHost::bind(const quorl::test::PluginLibrary& library, const char* name, Fn*& entry) {
  // A missing symbol leaves the pointer null and adds a line to the error text.
  entry = library.entry<Fn>(name);
  if (!entry)
    m_error += QStringLiteral("%1 lacks %2\n").arg(library.path(), QLatin1String(name));
}

QStringList IdCardHost::readerCalls() const {
  static const QRegularExpression readerCall(QStringLiteral("^SDT_"));
  return trace.calls().filter(readerCall);
}

QList<int> IdCardHost::openedPorts() const {
  // Matches successful opens alone: "SDT_OpenPort(1001) = 0x90" yields 1001, while an open with
  // another status yields nothing.
  static const QRegularExpression opened(QStringLiteral("^SDT_OpenPort\\((\\d+)\\) = 0x90$"));
  QList<int> ports;
  for (const QString& call : readerCalls()) {
    const auto match = opened.match(call);
    if (match.hasMatch())
      ports << match.captured(1).toInt();
  }
  return ports;
}

int IdCardHost::openPortCount() const {
  const int closes = trace.count(QStringLiteral("SDT_ClosePort"));
  const int closesOfClosedPorts = trace.errors().filter(QStringLiteral("port not open: SDT_ClosePort ")).size();
  // Closes of ports that were not open are taken out first. With 2 opens and 3 closes, one of them
  // on a closed port, the result is 2 - (3 - 1) = 0.
  return openedPorts().size() - (closes - closesOfClosedPorts);
}

int IdCardHost::closedPortCalls() const {
  return trace.errors().filter(QStringLiteral("ERROR port not open: ")).size();
}

int IdCardHost::decodeCount() const { return trace.count(QStringLiteral("GetBmp")); }

QString IdCardHost::field(int index) const {
  char buffer[256] = {};
  const int result = GetIdCardData(index, buffer);
  // A filled or empty field gives a positive length that counts the final NUL, so 0 and below are
  // errors and become text such as "<-1>".
  if (result <= 0)
    return QStringLiteral("<%1>").arg(result);
  return QString::fromUtf8(buffer);
}

void IdCardHost::setReader(const QString& key, const QJsonValue& value) { rig.setVendorReaderKey(kReader, key, value); }

// Replaces the reader's whole entry, so a card laid on it earlier goes as well.
void IdCardHost::clearReader() { rig.setVendorReader(kReader, QJsonObject{{QStringLiteral("ports"), QJsonObject()}}); }

void IdCardHost::addPort(int port, int samStatus) {
  // The known ports are read back and written again with the new one, because the key holds them
  // all as one object. Adding a port twice keeps the later status.
  QJsonObject ports = rig.vendorReader(kReader).value(QStringLiteral("ports")).toObject();
  ports.insert(QString::number(port), samStatus);
  setReader(QStringLiteral("ports"), ports);
}

void IdCardHost::putCard(const QByteArray& text, const QByteArray& photo, const QByteArray& fingerprint) {
  setReader(QStringLiteral("card"), QJsonObject{{QStringLiteral("text"), hexText(text)},
                                                {QStringLiteral("photo"), hexText(photo)},
                                                {QStringLiteral("finger"), hexText(fingerprint)}});
}

void IdCardHost::takeCard() { setReader(QStringLiteral("card"), QJsonValue::Undefined); }

// From the decoder's trace line: GetBmp("<path>", 2) = 1
QString IdCardHost::lastDecodedPath() const {
  const QStringList decodes = trace.calls(QStringLiteral("GetBmp"));
  if (decodes.isEmpty())
    return {};
  const QString& call = decodes.last();
  // Takes what lies between the first and the last quote: in GetBmp("/tmp/a/zp.wlt", 2) the first
  // quote is at 7, so the path starts at 8.
  const int start = call.indexOf(QLatin1Char('"')) + 1;
  return call.mid(start, call.lastIndexOf(QLatin1Char('"')) - start);
}
