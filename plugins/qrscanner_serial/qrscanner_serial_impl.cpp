#include "qrscanner_serial_impl.h"

#include "serial_port_map.h"

#include <chrono>
#include <cstring>

using namespace quorl::plugin;

namespace {

const char kInit[] = "JXRreaderImpl::Init";
const char kFindScanner[] = "JXRreaderImpl::findScanner";
const char kStart[] = "JXRreaderImpl::Start";
const char kStop[] = "JXRreaderImpl::Stop";
const char kThreadFunc[] = "JXRreaderImpl::ThreadFunc";

constexpr int kLastPort = 19;
constexpr size_t kCommandSize = 12;
const char kProbe[] = "$010300-C980";
const char kLampOn[] = "$140000-A93C";
const char kLampOff[] = "$140001-9A0D";
const char kBeepOn[] = "$150101-A919";
const char kBeepOff[] = "$150100-9A28";

// The probe's answer is read as 9 bytes ("FW v2.1.0"); its first five name the scanner.
constexpr size_t kProbeReplySize = 9;
const char kScannerReply[] = "FW v2";
constexpr size_t kScannerReplySize = sizeof kScannerReply - 1;

constexpr size_t kScanSize = 1024;
constexpr auto kIdlePause = std::chrono::milliseconds(300);

const SerialLineSettings kLine{9600, 8, SerialParity::None, 1};
// A read ends at a 200 ms pause between bytes: that pause ends a scan.
const SerialTimeouts kTimeouts{200, 50, 200, 100, 500};

}  // namespace

int JXRreaderImpl::Init() {
  if (!findScanner()) {
    jxWriteInfo(kLogDeviceError, "(%s)Init Device failed", kInit);
    return kFail;
  }
  logMethod(kLogInfo, kInit, "Init reader Success");
  return kOk;
}

int JXRreaderImpl::Deinit() {
  if (m_worker.running()) {
    stopReading();
    logMethod(kLogInfo, kStop, "reader StopThread success!");
  }
  m_port.close();
  return kOk;
}

bool JXRreaderImpl::findScanner() {
  for (int number = 1; number <= kLastPort; ++number) {
    if (openPort(number) && isScannerPort()) {
      jxWriteInfo(kLogInfo, "(%s) 设备串口COM%d", kFindScanner, number);
      return true;
    }
    m_port.close();
  }
  return false;
}

bool JXRreaderImpl::openPort(int number) {
  // Driver buffer sizes have no counterpart on a tty.
  if (!m_port.open(serialPortName(number)) || !m_port.configure(kLine))
    return false;
  m_port.setTimeouts(kTimeouts);
  return m_port.purge(kPurgeTxClear | kPurgeRxClear);
}

bool JXRreaderImpl::isScannerPort() {
  if (m_port.bytesWaiting() < 0 || m_port.write(kProbe, kCommandSize) != static_cast<int>(kCommandSize))
    return false;
  char reply[kProbeReplySize] = {};
  const int length = m_port.read(reply, sizeof reply);
  return length >= static_cast<int>(kScannerReplySize) && std::memcmp(reply, kScannerReply, kScannerReplySize) == 0;
}

int JXRreaderImpl::start(CardEventCallback callback, void* user) {
  if (m_worker.running() || !m_callback.arm(callback, user))
    return kFail;
  m_port.resumeReads();
  // Whatever came before reading was started (the rest of the probe's answer)
  // is no scan. Purged here, before the caller can present a code, rather
  // than on the new thread, where it could eat the start of a scan.
  m_port.purge(kPurgeTxClear | kPurgeRxClear);
  if (!m_worker.start([this] { threadFunc(); })) {
    m_callback.disarm();
    return kFail;
  }
  logMethod(kLogInfo, kStart, "reader CreateThread success!");
  return kOk;
}

int JXRreaderImpl::stop() {
  if (!m_worker.running())
    return kFail;
  stopReading();
  logMethod(kLogInfo, kStop, "reader StopThread success!");
  return kOk;
}

void JXRreaderImpl::stopReading() {
  m_callback.disarm();
  m_port.abortReads();
  m_worker.stop();
}

void JXRreaderImpl::threadFunc() {
  logThreadBegin(kThreadFunc);
  while (!m_worker.stopRequested()) {
    const int waiting = m_port.bytesWaiting();
    if (waiting == 0) {
      m_worker.sleepFor(kIdlePause);
      continue;
    }
    char scan[kScanSize];
    const int length = waiting < 0 ? -1 : m_port.read(scan, sizeof scan);
    if (length < 0) {
      // A scan cut short by a failing port is not reported as one.
      if (!m_port.readsAborted())
        logMethod(kLogInfo, kThreadFunc, "the port failed, reading ends");
      break;
    }
    if (length == 0)
      continue;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_lastScan = textOf(scan, static_cast<size_t>(length));
    }
    // The input is not purged here: it may already hold the start of the next scan.
    if (m_callback.fire(kEventScanData))
      logMethod(kLogInfo, kThreadFunc, "Detect the QRcode");
  }
  logThreadEnd(kThreadFunc);
}

int JXRreaderImpl::getData(char* buffer) {
  std::lock_guard<std::mutex> lock(m_lock);
  return copyText(m_lastScan, buffer) - 1;
}

int JXRreaderImpl::lamp(bool on) { return sendCommand("JXRreaderImpl::Scannerlamp", on ? kLampOn : kLampOff); }

int JXRreaderImpl::sound(bool on) { return sendCommand("JXRreaderImpl::Scannersound", on ? kBeepOn : kBeepOff); }

// Commands go out beside a read in progress: no purge, so a scan arriving
// meanwhile is neither cut short nor thrown away.
int JXRreaderImpl::sendCommand(const char* method, const char* command) {
  if (m_port.write(command, kCommandSize) != static_cast<int>(kCommandSize)) {
    logMethod(kLogInfo, method, "WriteFile() failed");
    return kFail;
  }
  return kOk;
}
