#include "multi_reader.h"

#include <QFile>

#include <vector>

using quorl::test::PluginLibrary;

#define RESOLVE(library, table, member, name) \
  (table).member = reinterpret_cast<decltype((table).member)>((library).symbol(name))
#define RESOLVE_EXPORT(name) RESOLVE(*m_plugin, m_api, name, #name)
#define RESOLVE_SIM(member) RESOLVE(*m_simLibrary, m_sim, member, "ssse32Sim_" #member)

QStringList multiReaderExports() {
  QStringList names = {"InitIdCard",
                       "InitMagneticCard",
                       "InitReader",
                       "InitShenZhenTongCard",
                       "DeinitIdCard",
                       "DeinitMagneticCard",
                       "DeinitReader",
                       "DeinitShenZhenTongCard",
                       "DiscernIdCard",
                       "StopIdCardDiscern",
                       "ReadIdCard",
                       "GetIdCardPhoto",
                       "GetIdCardData",
                       "ReaderStart",
                       "ReaderStop",
                       "ReaderGetCpuId",
                       "ReaderGetCpuCreditCardNumber",
                       "ReaderGetMemoryId",
                       "ReaderGetSocialCardData",
                       "CpuGetBankCardTrack",
                       "CpuGetRecordNumber",
                       "CpuGetankCardRecord",
                       "MagneticCardReaderStart",
                       "MagneticCardReaderStop",
                       "MagneticCardGetData",
                       "MagneticCardGetNumber",
                       "StartShenZhenTongCard",
                       "StopShenZhenTongCard",
                       "GetShenZhenTongNumber",
                       "GetShenZhenTongCardRecordNumber",
                       "GetShenZhenTongCardRecord"};
  names.sort();
  return names;
}

MultiReader::MultiReader(const QString& folder) {
  const QString simPath = folder + "/libSSSE32.so";
  if (QFile::exists(simPath)) {
    m_simLibrary = std::make_unique<PluginLibrary>(simPath);
    RESOLVE_SIM(reset);
    RESOLVE_SIM(set);
    RESOLVE_SIM(callCount);
    RESOLVE_SIM(callLog);
    RESOLVE_SIM(closedHandleCalls);
    RESOLVE_SIM(concurrentCalls);
    RESOLVE_SIM(openHandles);
    if (m_sim.reset)
      m_sim.reset();
  }
  m_plugin = std::make_unique<PluginLibrary>(folder + "/libcardreader_multi.so");
  RESOLVE_EXPORT(InitIdCard);
  RESOLVE_EXPORT(InitMagneticCard);
  RESOLVE_EXPORT(InitReader);
  RESOLVE_EXPORT(InitShenZhenTongCard);
  RESOLVE_EXPORT(DeinitIdCard);
  RESOLVE_EXPORT(DeinitMagneticCard);
  RESOLVE_EXPORT(DeinitReader);
  RESOLVE_EXPORT(DeinitShenZhenTongCard);
  RESOLVE_EXPORT(DiscernIdCard);
  RESOLVE_EXPORT(StopIdCardDiscern);
  RESOLVE_EXPORT(ReadIdCard);
  RESOLVE_EXPORT(GetIdCardPhoto);
  RESOLVE_EXPORT(GetIdCardData);
  RESOLVE_EXPORT(ReaderStart);
  RESOLVE_EXPORT(ReaderStop);
  RESOLVE_EXPORT(ReaderGetCpuId);
  RESOLVE_EXPORT(ReaderGetCpuCreditCardNumber);
  RESOLVE_EXPORT(ReaderGetMemoryId);
  RESOLVE_EXPORT(ReaderGetSocialCardData);
  RESOLVE_EXPORT(CpuGetBankCardTrack);
  RESOLVE_EXPORT(CpuGetRecordNumber);
  RESOLVE_EXPORT(CpuGetankCardRecord);
  RESOLVE_EXPORT(MagneticCardReaderStart);
  RESOLVE_EXPORT(MagneticCardReaderStop);
  RESOLVE_EXPORT(MagneticCardGetData);
  RESOLVE_EXPORT(MagneticCardGetNumber);
  RESOLVE_EXPORT(StartShenZhenTongCard);
  RESOLVE_EXPORT(StopShenZhenTongCard);
  RESOLVE_EXPORT(GetShenZhenTongNumber);
  RESOLVE_EXPORT(GetShenZhenTongCardRecordNumber);
  RESOLVE_EXPORT(GetShenZhenTongCardRecord);
}

MultiReader::~MultiReader() {
  if (m_api.DeinitReader)
    while (m_api.DeinitReader() == 0) { }
  m_plugin.reset();
  m_simLibrary.reset();
}

bool MultiReader::isLoaded() const { return m_plugin->isLoaded() && m_api.GetShenZhenTongCardRecord; }

QString MultiReader::errorString() const { return m_plugin->errorString(); }

bool MultiReader::script(std::initializer_list<std::pair<const char*, QByteArray>> settings) const {
  bool accepted = hasSimulation();
  for (const auto& [key, value] : settings)
    accepted = accepted && m_sim.set(key, value.constData()) == 0;
  return accepted;
}

QStringList MultiReader::callLog() const {
  if (!hasSimulation())
    return {};
  std::vector<char> text(size_t(m_sim.callLog(nullptr, 0)));
  m_sim.callLog(text.data(), int(text.size()));
  return QString::fromUtf8(text.data()).split('\n', Qt::SkipEmptyParts);
}

QList<long> MultiReader::callThreads(const QString& name) const {
  QList<long> threads;
  for (const QString& line : callLog())
    if (line.startsWith(name + "("))
      threads << line.section('@', -1).toLong();
  return threads;
}
