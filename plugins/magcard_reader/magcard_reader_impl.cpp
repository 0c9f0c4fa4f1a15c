/*
 * Polls the stripe library on a worker thread and keeps the tracks of the last usable swipe for
 * the getters. Init has to succeed before Start, because the thread calls the library through the
 * entry points that Init binds. A swipe goes from readSwipe through parseSwipe into m_tracks,
 * which m_lock guards, and then the callback tells the host.
 */
#include "magcard_reader_impl.h"

#include "plugin_log.h"
#include "text_getter.h"

#include <chrono>
#include <thread>

using namespace quorl::plugin;

namespace {

constexpr char kInit[] = "JXRMagneticCardImpl::InitMagneticCard";
constexpr char kThread[] = "JXRMagneticCardImpl::ThreadFunc";
constexpr size_t kSwipeBufferSize = 1024;
constexpr auto kPollInterval = std::chrono::milliseconds(300);
// The reader needs a moment after its keyboard output is switched off.
constexpr auto kSettleTime = std::chrono::milliseconds(1000);

}  // namespace

int JXRMagneticCardImpl::Init() {
  if (!m_library.load()) {
    logMethod(kLogLoadFailure, kInit, "load library " + m_library.fileName() + " failed\r\n");
    return kFail;
  }
  QUORL_BIND(m_library, m_sdk, setOutputOff);
  QUORL_BIND(m_library, m_sdk, getPlainData);
  if (!m_library.allBound()) {
    logMethod(kLogLoadFailure, kInit, m_library.fileName() + " lacks " + m_library.missing().front() + "\r\n");
    // Each failure after the load unloads again, so a failed Init leaves no library behind.
    m_library.unload();
    return kFail;
  }
  if (m_sdk.setOutputOff() != 0) {
    logMethod(kLogDeviceError, kInit, "setOutputOff failed\r\n");
    m_library.unload();
    return kFail;
  }
  logMethod(kLogInfo, kInit, "Init MagneticCard Success\r\n");
  std::this_thread::sleep_for(kSettleTime);
  return kOk;
}

int JXRMagneticCardImpl::Deinit() {
  // The worker is stopped before the unload because its thread runs code of that library.
  m_worker.stop();
  m_library.unload();
  return kOk;
}

int JXRMagneticCardImpl::Start(CardEventCallback callback, void* user) {
  return m_worker.start(callback, user, [this] { ThreadFunc(); }) ? kOk : kFail;
}

// The tracks of the last swipe stay for the getters.
int JXRMagneticCardImpl::Stop() { return m_worker.stop() ? kOk : kFail; }

void JXRMagneticCardImpl::ThreadFunc() {
  while (!m_worker.stopRequested()) {
    readSwipe();
    m_worker.sleepFor(kPollInterval);
  }
}

// Stripe contents and numbers never reach the log.
void JXRMagneticCardImpl::readSwipe() {
  char buffer[kSwipeBufferSize] = {};
  // A failed call or an empty text leaves the stored tracks as they are and fires no event.
  if (m_sdk.getPlainData(buffer) != 0 || buffer[0] == '\0')
    return;
  // The first character is skipped, so the start and the size both move by one.
  const SwipeTracks tracks = parseSwipe(textOf(buffer + 1, sizeof buffer - 1));
  // A swipe that yields no track at all is a misread: the last good swipe stays.
  if (tracks.empty())
    return;
  {
    // The lock ends with this block, before the callback is fired: a callback that calls GetData
    // at once finds the new tracks and does not block on a mutex its own thread holds.
    std::lock_guard<std::mutex> lock(m_lock);
    m_tracks = tracks;
  }
  m_worker.fire(kEventMagneticCard);
  logMethod(kLogInfo, kThread, "Detect the MagneticCard");
}

int JXRMagneticCardImpl::GetData(int track, char* buffer) {
  if (track < 0 || track > 2)
    return kFail;
  std::lock_guard<std::mutex> lock(m_lock);
  return copyText(m_tracks.track[track], buffer);
}

int JXRMagneticCardImpl::GetNumber(char* buffer) {
  std::lock_guard<std::mutex> lock(m_lock);
  const auto number = cardNumber(m_tracks);
  return number ? copyText(*number, buffer) : kFail;
}
