/*
 * Loads the card reader plug-in, fills a table of function pointers with its exports by name, and
 * owns both for as long as a test holds the object. Calls go through that table, while settings
 * for the reader below go through the rig. The order matters at both ends: the trace is emptied
 * before loading, and the inits are ended before unloading. A new export needs a member in
 * MultiReaderApi, a name in the list and a line in the constructor.
 */
#include "multi_reader.h"

#include <QJsonObject>

using quorl::test::PluginLibrary;

// The cast takes its type from the table member, so the signature in MultiReaderApi is the one
// used and nothing compares it with the plug-in's own.
#define RESOLVE(library, table, member, name) \
  (table).member = reinterpret_cast<decltype((table).member)>((library).symbol(name))
#define RESOLVE_EXPORT(name) RESOLVE(*m_plugin, m_api, name, #name)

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
  // Sorted, so whoever compares the list must sort the other side too; the grouping above carries
  // no meaning.
  names.sort();
  return names;
}

MultiReader::MultiReader(const QString& folder) {
  // Emptied before the load, so calls made while the plug-in loads are counted. The rig, a member
  // initializer, exists by now as well.
  m_trace.clear();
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
  // Each 0 is taken as one more init ended, and the first other result ends the loop. The pointer
  // is null if the constructor could not resolve it.
  if (m_api.DeinitReader)
    while (m_api.DeinitReader() == 0) { }
  // Reset by hand because members die in reverse order: left alone, the plug-in would outlive the
  // rig and the trace.
  m_plugin.reset();
}

bool MultiReader::isLoaded() const { return m_plugin->isLoaded() && m_api.GetShenZhenTongCardRecord; }

QString MultiReader::errorString() const { return m_plugin->errorString(); }

// Reads the reader's whole object, changes the given keys and stores it back, so settings from
// earlier calls stay. Values go in as JSON strings, numbers included.
void MultiReader::script(std::initializer_list<std::pair<const char*, QByteArray>> settings) const {
  const QString library = QStringLiteral("ssse32");
  QJsonObject reader = m_rig->vendorReader(library);
  for (const auto& [key, value] : settings)
    reader.insert(QString::fromUtf8(key), QString::fromUtf8(value));
  m_rig->setVendorReader(library, reader);
}
