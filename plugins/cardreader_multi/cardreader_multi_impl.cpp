// Life cycle, polling thread and family start/stop of JXRreaderImpl.
#include "cardreader_multi_impl.h"

#include <chrono>

using namespace quorl::plugin;

namespace {

// Opens the reader through the vendor library and runs the one thread that polls it for every
// armed family. A family start arms its callback slot, starts the thread if the active count is
// zero and then raises the count; a family stop reverses this. ThreadFunc checks the slots on each
// pass and calls the matching read method. Init has to succeed first, because the start and stop
// paths refuse to work while the library is not loaded.
constexpr auto kStepPause = std::chrono::milliseconds(20);
constexpr char kPort[] = "USB1";
constexpr int kTimeOutMode = 2;

}  // namespace

// Members are built in declaration order, so m_tempFolder must stay declared ahead of the two
// paths that are derived from it.
JXRreaderImpl::JXRreaderImpl()
    : m_tempFolder("cardreader_multi"),
      m_photoPath(m_tempFolder.filePath("zp.bmp")),
      m_readingPath(m_tempFolder.filePath("zp_reading.bmp")) {
  jxWriteInfo(kLogInfo, "(%s) idcard image path %s", "JXRreaderImpl::JXRreaderImpl", m_photoPath.c_str());
}

// The private temporary folder takes the photo file with it.
JXRreaderImpl::~JXRreaderImpl() = default;

int JXRreaderImpl::Init() {
  static const char* const kMethod = "JXRreaderImpl::Init";
  if (sdkLoaded())
    return kFail;
  if (!m_library.load()) {
    logMethod(kLogLoadFailure, kMethod, "load library " + m_library.fileName() + " failed");
    return kFail;
  }
  if (!m_sdk.bind(m_library)) {
    // The missing names are logged before the unload. Unloading on each failure path also keeps
    // sdkLoaded() false, so Init can be tried again.
    for (const std::string& name : m_library.missing())
      logMethod(kLogLoadFailure, kMethod, "entry point " + name + " missing in " + m_library.fileName());
    m_library.unload();
    return kFail;
  }
  m_readerHandle = m_sdk.ICC_Reader_Open(kPort);
  logMethod(kLogInfo, kMethod, "Init reader begin");
  // Only a handle above zero counts as open; zero and negative results both take the unload path
  // below.
  if (m_readerHandle > 0) {
    logMethod(kLogInfo, kMethod, "Init reader Success");
    return kOk;
  }
  m_library.unload();
  jxWriteInfo(kLogDeviceError, "(%s)Init Device failed", kMethod);
  return kFail;
}

int JXRreaderImpl::Deinit() {
  if (!sdkLoaded())
    return kFail;
  // The order matters: families and thread end while the SDK is still loaded, then the handle is
  // closed, and the library goes last because the close call lives in it. Results are ignored,
  // since a family that was not started simply reports kFail.
  stopFamily(m_idCard);
  stopFamily(m_reader);
  stopFamily(m_magnetic, true);
  stopFamily(m_shenZhenTong);
  Stop();
  m_sdk.ICC_Reader_Close(m_readerHandle);
  m_library.unload();
  logMethod(kLogInfo, "JXRreaderImpl::Deinit", "Deinit reader Success");
  return kOk;
}

int JXRreaderImpl::Start() {
  if (!sdkLoaded() || m_worker.running())
    return kFail;
  if (!m_worker.start([this] { ThreadFunc(); })) {
    logMethod(kLogDeviceError, "JXRreaderImpl::Start", "reader CreateThread failed!");
    return kFail;
  }
  logMethod(kLogInfo, "JXRreaderImpl::Start", "reader CreateThread success!");
  return kOk;
}

int JXRreaderImpl::Stop() {
  if (!sdkLoaded() || !m_worker.stop())
    return kFail;
  logMethod(kLogInfo, "JXRreaderImpl::Stop", "reader StopThread success!");
  return kOk;
}

void JXRreaderImpl::ThreadFunc() {
  static const char* const kMethod = "JXRreaderImpl::ThreadFunc";
  logThreadBegin(kMethod);
  while (!m_worker.stopRequested()) {
    bool polled = false;
    // Rechecks the stop request before each family, so a stop during one read skips the remaining
    // ones in that pass. Each read is followed by its own 20 ms pause: two armed families cost two
    // pauses per pass.
    const auto poll = [&](auto& family, auto read) {
      if (!m_worker.stopRequested() && family.armed()) {
        (this->*read)();
        m_worker.sleepFor(kStepPause);
        polled = true;
      }
    };
    poll(m_reader, &JXRreaderImpl::readICCard);
    poll(m_magnetic, &JXRreaderImpl::readMagneticCard);
    poll(m_shenZhenTong, &JXRreaderImpl::readShenZhenTong);
    poll(m_idCard, &JXRreaderImpl::readIdCard);
    // A pass with nothing to poll (a family is just being started or
    // stopped) waits like any other instead of spinning.
    if (!polled)
      m_worker.sleepFor(kStepPause);
  }
  logThreadEnd(kMethod);
}

template <class Callback>
int JXRreaderImpl::startFamily(CallbackSlot<Callback>& family, Callback callback, void* user) {
  // The slot is armed before the thread starts, so the first pass already finds it; if the start
  // fails, the slot is disarmed again and the count stays untouched.
  if (!sdkLoaded() || !family.arm(callback, user))
    return kFail;
  if (m_activeCount == 0 && Start() != kOk) {
    family.disarm();
    return kFail;
  }
  ++m_activeCount;
  return kOk;
}

template <class Callback>
int JXRreaderImpl::stopFamily(CallbackSlot<Callback>& family, bool magnetic) {
  if (!sdkLoaded() || !family.disarm())
    return kFail;
  if (m_activeCount > 0)
    --m_activeCount;
  // With two families active, the first stop takes the count from 2 to 1 and leaves the thread
  // polling; the second reaches 0 and ends it.
  if (m_activeCount == 0) {
    // The thread may still be polling here, so this SDK call goes through the device lock.
    if (magnetic)
      withDevice([](const Ssse32EntryPoints& sdk, int handle) { return sdk.ICC_GetTimeOut(handle, kTimeOutMode); });
    Stop();
  }
  return kOk;
}

int JXRreaderImpl::DiscernIdCard(CardEventCallback callback, void* user) {
  return startFamily(m_idCard, callback, user);
}

int JXRreaderImpl::StopIdCardDiscern() { return stopFamily(m_idCard); }

int JXRreaderImpl::ReaderStart(ReaderEventCallback callback, void* user) {
  return startFamily(m_reader, callback, user);
}

int JXRreaderImpl::ReaderStop() { return stopFamily(m_reader); }

int JXRreaderImpl::MagneticCardReaderStart(CardEventCallback callback, void* user) {
  return startFamily(m_magnetic, callback, user);
}

int JXRreaderImpl::MagneticCardReaderStop() { return stopFamily(m_magnetic, true); }

int JXRreaderImpl::StartShenZhenTongCard(CardEventCallback callback, void* user) {
  return startFamily(m_shenZhenTong, callback, user);
}

int JXRreaderImpl::StopShenZhenTongCard() { return stopFamily(m_shenZhenTong); }
