/*
 * Drives a serial barcode scanner on the caller's own thread. openPort opens and sets up a port,
 * sends the probe frame and keeps the port only when the scanner accepts it; enable then sends
 * four setting frames, reading an answer after each, and getData waits for one code. While no port
 * is open, enable, getData and closePort fail. A read or write error in enable or getData also
 * closes the port, so the caller must call openPort again, while a timeout leaves it open.
 */
#include "barscanner_serial_impl.h"

#include "plugin_skeleton.h"
#include "serial_port_map.h"

using namespace quorl::plugin;

namespace {

const char kCreateFile[] = "JXRreaderImpl::createFile";
const char kEnable[] = "JXRreaderImpl::enable";
const char kGetData[] = "JXRreaderImpl::getData";

constexpr int kLastPort = 256;
constexpr int kFrameSize = 9;
constexpr int kReplySize = 7;
// One byte less than the caller's 1025-byte buffer, which leaves room for a terminating null.
constexpr size_t kCodeSize = 1024;

// Each frame: 7E 00, six bytes, two check bytes.
const unsigned char kProbe[kFrameSize] = {0x7E, 0x00, 0x07, 0x01, 0x00, 0x00, 0x01, 0xAB, 0xCD};
// Sent by enable in this order. The first three frames differ from those of kSettingsOff only in
// their seventh byte; the fourth is the same in both.
const unsigned char kSettingsOn[4][kFrameSize] = {
    {0x7E, 0x00, 0x08, 0x01, 0x00, 0x00, 0xD4, 0xAB, 0xCD},
    {0x7E, 0x00, 0x08, 0x01, 0x00, 0x0C, 0x0F, 0xAB, 0xCD},
    {0x7E, 0x00, 0x08, 0x01, 0x00, 0x0D, 0x82, 0xAB, 0xCD},
    {0x7E, 0x00, 0x09, 0x01, 0x00, 0x00, 0x00, 0xDE, 0xC8},
};
const unsigned char kSettingsOff[4][kFrameSize] = {
    {0x7E, 0x00, 0x08, 0x01, 0x00, 0x00, 0xC0, 0xAB, 0xCD},
    {0x7E, 0x00, 0x08, 0x01, 0x00, 0x0C, 0x00, 0xAB, 0xCD},
    {0x7E, 0x00, 0x08, 0x01, 0x00, 0x0D, 0x02, 0xAB, 0xCD},
    {0x7E, 0x00, 0x09, 0x01, 0x00, 0x00, 0x00, 0xDE, 0xC8},
};

const SerialLineSettings kLine{9600, 8, SerialParity::None, 1};
// Every read and write gives up after one second.
const SerialTimeouts kTimeouts{0, 0, 1000, 0, 1000};

// The scanner answers a frame it accepts with 02 00.
bool isAccepted(const unsigned char* reply, int length) { return length >= 2 && reply[0] == 0x02 && reply[1] == 0x00; }

}  // namespace

// Succeeds without an open port too, unlike closePort.
int ScannerPort::Deinit() {
  m_port.close();
  return kOk;
}

// The current port is closed first, even when the call then fails, as it does for a negative
// number.
int ScannerPort::openPort(int port) {
  m_port.close();
  if (port > 0)
    return createFile(port) ? kOk : kFail;
  if (port < 0)
    return kFail;
  // The search keeps the first port that answers. Each port it can open is sent the probe,
  // whatever device is on it, and a silent one costs the read timeout of a second.
  for (int number = 1; number <= kLastPort; ++number) {
    if (createFile(number))
      return kOk;
  }
  return kFail;
}

// Every failure closes the port again: a port is either open and answering or closed.
bool ScannerPort::createFile(int number) {
  if (!m_port.open(serialPortName(number))) {
    jxWriteInfo(kLogInfo, "(%s) %d CreateFile() failed", kCreateFile, number);
    return false;
  }
  m_port.setTimeouts(kTimeouts);
  // The chain stops at the first step that fails, and `ready` carries its outcome to the check
  // below. The purge drops bytes left from before, which could otherwise be read as the probe's
  // answer.
  bool ready = m_port.configure(kLine);
  if (!ready)
    jxWriteInfo(kLogInfo, "(%s)SetCommState() failed", kCreateFile);
  else if (!(ready = m_port.purge(kPurgeTxClear | kPurgeRxClear)))
    jxWriteInfo(kLogInfo, "(%s)PurgeComm() failed", kCreateFile);
  else if (!(ready = m_port.bytesWaiting() >= 0))
    jxWriteInfo(kLogInfo, "(%s)ClearCommError() failed", kCreateFile);
  // The probe is sent only on a port that was set up completely.
  if (!ready || !answersProbe(number)) {
    m_port.close();
    return false;
  }
  jxWriteInfo(kLogInfo, "(%s) %d open COM success", kCreateFile, number);
  return true;
}

bool ScannerPort::answersProbe(int number) {
  const int written = m_port.write(kProbe, kFrameSize);
  if (written < 0) {
    jxWriteInfo(kLogInfo, "(%s) %d WriteFile() failed", kCreateFile, number);
    return false;
  }
  if (written < kFrameSize) {
    jxWriteInfo(kLogInfo, "(%s) %d  WriteFile() time out", kCreateFile, number);
    return false;
  }
  // Cleared for every port, so that no earlier answer can pass for this one's.
  unsigned char reply[kReplySize] = {};
  // The answer may be shorter than 7 bytes: isAccepted needs only the first two.
  const int length = m_port.read(reply, sizeof reply);
  if (length < 0) {
    jxWriteInfo(kLogInfo, "(%s) %d ReadFile() failed", kCreateFile, number);
    return false;
  }
  if (length == 0) {
    jxWriteInfo(kLogInfo, "(%s) %d  ReadFile() time out", kCreateFile, number);
    return false;
  }
  if (!isAccepted(reply, length)) {
    jxWriteInfo(kLogInfo, "(%s) %d (buffer[0] != 0x02)&&(buffer[1] != 0x00)", kCreateFile, number);
    return false;
  }
  return true;
}

int ScannerPort::closePort() {
  if (!m_port.isOpen())
    return kFail;
  m_port.close();
  return kOk;
}

// Stops at the first frame that fails. Frames accepted before it are not undone, so after kFail
// the scanner may hold a mix of old and new settings.
int ScannerPort::enable(int on) {
  if (!m_port.isOpen())
    return kFail;
  for (const unsigned char* frame : on ? kSettingsOn : kSettingsOff) {
    if (sendSetting(frame) != kOk)
      return kFail;
  }
  return kOk;
}

int ScannerPort::sendSetting(const unsigned char* frame) {
  const int written = m_port.write(frame, kFrameSize);
  if (written < 0) {
    jxWriteInfo(kLogInfo, "(%s)WriteFile() failed", kEnable);
    m_port.close();
    return kFail;
  }
  if (written < kFrameSize) {
    jxWriteInfo(kLogInfo, "(%s) WriteFile() time out", kEnable);
    return kFail;
  }
  unsigned char reply[kReplySize] = {};
  const int length = m_port.read(reply, sizeof reply);
  if (length < 0) {
    jxWriteInfo(kLogInfo, "(%s) ReadFile() failed", kEnable);
    m_port.close();
    return kFail;
  }
  // A read that timed out arrives here with length 0, is turned down for having fewer than two
  // bytes, and is logged as 0 bytes answered.
  if (!isAccepted(reply, length)) {
    jxWriteInfo(kLogInfo, "(%s) the scanner did not accept a setting (%d bytes answered)", kEnable, length);
    return kFail;
  }
  return kOk;
}

// The same kFail stands for a closed port, a null buffer, a read error and no code within the
// second, so a polling caller cannot tell them apart by the result.
int ScannerPort::getData(char* buffer) {
  if (!m_port.isOpen() || !buffer)
    return kFail;
  char code[kCodeSize];
  const int length = m_port.read(code, sizeof code);
  if (length < 0) {
    jxWriteInfo(kLogInfo, "(%s) ReadFile() failed", kGetData);
    m_port.close();
    return kFail;
  }
  if (length == 0) {
    jxWriteInfo(kLogInfo, "(%s)  ReadFile() time out", kGetData);
    return kFail;
  }
  // The bytes read carry no terminator, so the length has to go along.
  const std::string text = textOf(code, static_cast<size_t>(length));
  // A code may be a payment or identity code: the log gets its length only.
  logMethod(kLogInfo, kGetData, maskText(text));
  copyText(text, buffer);
  return kOk;
}
