#include "idcard_host.h"

#include <QRegularExpression>

namespace {

QString pluginFile(const char* name) {
  return quorl::test::pluginFolder(QStringLiteral("idcard_quorl")) + QLatin1Char('/') + QLatin1String(name);
}

}  // namespace

#define QUORL_TEST_BIND(library, name) bind(library, #name, name)

IdCardHost::IdCardHost()
    : m_plugin(quorl::test::pluginPath(QStringLiteral("idcard_quorl"))),
      m_reader(pluginFile("libsdtapi.so")),
      m_decoder(pluginFile("libWltRS.so")),
      m_sound(QStringLiteral(QUORL_BIN_DIR "/libwinmm.so")) {
  for (const auto* library : {&m_plugin, &m_reader, &m_decoder, &m_sound}) {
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
  QUORL_TEST_BIND(m_reader, sdtSimClear);
  QUORL_TEST_BIND(m_reader, sdtSimAddPort);
  QUORL_TEST_BIND(m_reader, sdtSimPutCard);
  QUORL_TEST_BIND(m_reader, sdtSimTakeCard);
  QUORL_TEST_BIND(m_reader, sdtSimHoldStep);
  QUORL_TEST_BIND(m_reader, sdtSimWaitHeld);
  QUORL_TEST_BIND(m_reader, sdtSimReleaseStep);
  QUORL_TEST_BIND(m_reader, sdtSimCallLog);
  QUORL_TEST_BIND(m_reader, sdtSimClosedPortCalls);
  QUORL_TEST_BIND(m_reader, sdtSimOpenPortCount);
  QUORL_TEST_BIND(m_decoder, wltSimClear);
  QUORL_TEST_BIND(m_decoder, wltSimCallCount);
  QUORL_TEST_BIND(m_decoder, wltSimLastPath);
  QUORL_TEST_BIND(m_sound, winmmSimClear);
  QUORL_TEST_BIND(m_sound, winmmSimPlayCount);
  QUORL_TEST_BIND(m_sound, winmmSimLastSound);
}

template <class Fn>
void IdCardHost::bind(const quorl::test::PluginLibrary& library, const char* name, Fn*& entry) {
  entry = library.entry<Fn>(name);
  if (!entry)
    m_error += QStringLiteral("%1 lacks %2\n").arg(library.path(), QLatin1String(name));
}

QStringList IdCardHost::readerCalls() const {
  QByteArray log(sdtSimCallLog(nullptr, 0) + 1, '\0');
  sdtSimCallLog(log.data(), log.size());
  return QString::fromUtf8(log.constData()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QList<int> IdCardHost::openedPorts() const {
  static const QRegularExpression opened(QStringLiteral("^SDT_OpenPort\\((\\d+)\\)=0x90$"));
  QList<int> ports;
  for (const QString& call : readerCalls()) {
    const auto match = opened.match(call);
    if (match.hasMatch())
      ports << match.captured(1).toInt();
  }
  return ports;
}

QString IdCardHost::field(int index) const {
  char buffer[256] = {};
  const int result = GetIdCardData(index, buffer);
  if (result <= 0)
    return QStringLiteral("<%1>").arg(result);
  return QString::fromUtf8(buffer);
}

void IdCardHost::putCard(const QByteArray& text, const QByteArray& photo, const QByteArray& fingerprint) {
  const auto bytes = [](const QByteArray& data) { return reinterpret_cast<const unsigned char*>(data.constData()); };
  sdtSimPutCard(bytes(text), static_cast<unsigned>(text.size()), bytes(photo), static_cast<unsigned>(photo.size()),
                bytes(fingerprint), static_cast<unsigned>(fingerprint.size()));
}

QString IdCardHost::lastDecodedPath() const {
  QByteArray path(wltSimLastPath(nullptr, 0) + 1, '\0');
  wltSimLastPath(path.data(), path.size());
  return QString::fromUtf8(path.constData());
}
