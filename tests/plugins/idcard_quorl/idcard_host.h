// The ID card plug-in loaded as a host loads it, with the rig that lays cards on
// its reader and forces the reader's results, the call trace of its reader and
// photo decoder, and the controls of the reader's held step and of the sound
// output reached through the same library files that the plug-in uses.
#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include "id_card_api.h"
#include "plugin_library.h"
#include "sdtapi_sim.h"
#include "test_rig.h"
#include "vendor_trace.h"
#include "winmm_sim.h"

class IdCardHost {
 public:
  IdCardHost();

  // Every library loaded and every name found; else errorString() says what is missing.
  bool isReady() const { return m_error.isEmpty(); }
  QString errorString() const { return m_error; }

  // The reader's calls in the trace, one "SDT_Name(arguments) = 0x90" line per call.
  QStringList readerCalls() const;
  // The ports opened successfully, in call order.
  QList<int> openedPorts() const;
  // Ports open now: those opened, less those closed (a failing close frees its port too).
  int openPortCount() const;
  // Calls on a port that was not open (a second close among them), as the trace's error lines show them.
  int closedPortCalls() const;
  // Calls of the photo decoder.
  int decodeCount() const;
  // The field `index` as UTF-8 text, or the error result as text ("<-1>").
  QString field(int index) const;

  decltype(&::InitIdCard) InitIdCard = nullptr;
  decltype(&::DeinitIdCard) DeinitIdCard = nullptr;
  decltype(&::DiscernIdCard) DiscernIdCard = nullptr;
  decltype(&::StopIdCardDiscern) StopIdCardDiscern = nullptr;
  decltype(&::ReadIdCard) ReadIdCard = nullptr;
  decltype(&::GetIdCardData) GetIdCardData = nullptr;
  decltype(&::GetIdCardPhoto) GetIdCardPhoto = nullptr;
  decltype(&::GetIdcardFPData) GetIdcardFPData = nullptr;
  decltype(&::GetIdcardFPDataEx) GetIdcardFPDataEx = nullptr;
  decltype(&::GetFingerFromIdcardFPData) GetFingerFromIdcardFPData = nullptr;

  decltype(&::sdtSimHoldStep) sdtSimHoldStep = nullptr;
  decltype(&::sdtSimWaitHeld) sdtSimWaitHeld = nullptr;
  decltype(&::sdtSimReleaseStep) sdtSimReleaseStep = nullptr;

  decltype(&::winmmSimClear) winmmSimClear = nullptr;
  decltype(&::winmmSimPlayCount) winmmSimPlayCount = nullptr;
  decltype(&::winmmSimLastSound) winmmSimLastSound = nullptr;

  // Forces the status of a reader step ("SDT_ClosePort", ...).
  quorl::test::TestRig rig;
  // The calls of the reader and the decoder.
  quorl::test::VendorTrace trace;

  // No reader on any port and no card.
  void clearReader();
  // A reader on `port` whose SAM answers `samStatus`.
  void addPort(int port, int samStatus);
  // Lays `text`, `photo` and `fingerprint` on the simulated reader as one card.
  void putCard(const QByteArray& text, const QByteArray& photo, const QByteArray& fingerprint);
  void takeCard();
  // The .wlt path of the decoder's last call, as the plug-in passed it.
  QString lastDecodedPath() const;

 private:
  template <class Fn>
  void bind(const quorl::test::PluginLibrary& library, const char* name, Fn*& entry);
  // Sets one key of the reader in the rig; an undefined value removes it.
  void setReader(const QString& key, const QJsonValue& value);

  quorl::test::PluginLibrary m_plugin;
  quorl::test::PluginLibrary m_reader;
  quorl::test::PluginLibrary m_sound;
  QString m_error;
};
