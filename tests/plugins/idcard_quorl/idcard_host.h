// The ID card plug-in loaded as a host loads it, with the simulation controls of
// its reader, photo decoder and sound output reached through the same library
// files that the plug-in uses, and the rig that forces the reader's results.
#pragma once

#include <QString>
#include <QStringList>

#include "id_card_api.h"
#include "plugin_library.h"
#include "sdtapi_sim.h"
#include "test_rig.h"
#include "winmm_sim.h"
#include "wltrs_sim.h"

class IdCardHost {
 public:
  IdCardHost();

  // Every library loaded and every name found; else errorString() says what is missing.
  bool isReady() const { return m_error.isEmpty(); }
  QString errorString() const { return m_error; }

  // The reader's call log, one "SDT_Name(arguments)=0x90" line per call.
  QStringList readerCalls() const;
  // The ports opened successfully, in call order.
  QList<int> openedPorts() const;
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

  decltype(&::sdtSimClear) sdtSimClear = nullptr;
  decltype(&::sdtSimAddPort) sdtSimAddPort = nullptr;
  decltype(&::sdtSimPutCard) sdtSimPutCard = nullptr;
  decltype(&::sdtSimTakeCard) sdtSimTakeCard = nullptr;
  decltype(&::sdtSimHoldStep) sdtSimHoldStep = nullptr;
  decltype(&::sdtSimWaitHeld) sdtSimWaitHeld = nullptr;
  decltype(&::sdtSimReleaseStep) sdtSimReleaseStep = nullptr;
  decltype(&::sdtSimCallLog) sdtSimCallLog = nullptr;
  decltype(&::sdtSimClosedPortCalls) sdtSimClosedPortCalls = nullptr;
  decltype(&::sdtSimOpenPortCount) sdtSimOpenPortCount = nullptr;

  decltype(&::wltSimClear) wltSimClear = nullptr;
  decltype(&::wltSimCallCount) wltSimCallCount = nullptr;
  decltype(&::wltSimLastPath) wltSimLastPath = nullptr;

  decltype(&::winmmSimClear) winmmSimClear = nullptr;
  decltype(&::winmmSimPlayCount) winmmSimPlayCount = nullptr;
  decltype(&::winmmSimLastSound) winmmSimLastSound = nullptr;

  // Forces the status of a reader step ("SDT_ClosePort", ...).
  quorl::test::TestRig rig;

  // Lays `text`, `photo` and `fingerprint` on the simulated reader as one card.
  void putCard(const QByteArray& text, const QByteArray& photo, const QByteArray& fingerprint);
  // The .wlt path of the decoder's last call.
  QString lastDecodedPath() const;

 private:
  template <class Fn>
  void bind(const quorl::test::PluginLibrary& library, const char* name, Fn*& entry);

  quorl::test::PluginLibrary m_plugin;
  quorl::test::PluginLibrary m_reader;
  quorl::test::PluginLibrary m_decoder;
  quorl::test::PluginLibrary m_sound;
  QString m_error;
};
