/*
 * Looks for a port on which a reader answers and hands it back still open, so closing it is up to
 * the caller. Each candidate goes through tryPort, whichever stage of the search it comes from,
 * and the first success ends the search. The entry points behind m_sdt have to be bound before a
 * search, as tryPort calls them directly.
 */
#include "reader_port_search.h"

#include "jx.h"
#include "plugin_log.h"
#include "remembered_port.h"
#include "sdt_status_log.h"
#include "serial_port_map.h"

namespace {

constexpr int kFirstUsbPort = 1001;
constexpr int kLastUsbPort = 1016;
constexpr int kFirstSerialPort = 1;
constexpr int kLastSerialPort = 16;

const char kSearch[] = "JXRidcardImpl::SearchAndOpenPort";

void logSearchFailure(const char* what) {
  jxWriteInfo(quorl::plugin::kLogDeviceError, "[%s][%s] %s", kSearch, what, "");
}

}  // namespace

bool ReaderPortSearch::tryPort(int port) const {
  if (m_sdt.SDT_OpenPort(port) != sdtapi::kStatusOk) {
    return false;
  }
  const int status = m_sdt.SDT_GetSAMStatus(port, 0);
  if (status != sdtapi::kStatusOk) {
    logSdtStatus("JXRidcardImpl::GetPortStatu", port, status);
    // Closed here because the search moves on and nothing else would remember this number.
    m_sdt.SDT_ClosePort(port);
    return false;
  }
  return true;
}

int ReaderPortSearch::searchUsbPort() const {
  for (int port = kFirstUsbPort; port <= kLastUsbPort; ++port) {
    if (tryPort(port)) {
      return port;
    }
  }
  return -1;
}

int ReaderPortSearch::searchComPort() const {
  for (const std::string& name : quorl::plugin::serialPortNames()) {
    jxWriteInfo(quorl::plugin::kLogInfo, "[%s][%s] %s", "JXRidcardImpl::SearchAndOpenComPort", "Search Serial Com",
                name.c_str());
    const int port = quorl::plugin::serialPortNumber(name);
    // The range is tested first, so a listed name whose number lies outside 1 to 16 is logged but
    // its port is not opened.
    if (port >= kFirstSerialPort && port <= kLastSerialPort && tryPort(port)) {
      return port;
    }
  }
  return -1;
}

int ReaderPortSearch::searchAndOpenPort() const {
  const int lastPort = rememberedPort();
  if (lastPort != 0 && tryPort(lastPort)) {
    return lastPort;
  }
  // Also logged when nothing was remembered, since 0 skips the attempt.
  logSearchFailure("OpenLastPort failed");
  int port = searchUsbPort();
  if (port == -1) {
    logSearchFailure("SearchAndOpenUsbPort failed");
    port = searchComPort();
  }
  if (port == -1) {
    logSearchFailure("SearchAndOpenComPort failed");
    jxWriteInfo(quorl::plugin::kLogDeviceError, "[%s][%s] %s", kSearch, "SearchPort", "Search Idcard Device failed");
    return -1;
  }
  // The file changes only when the reader moved, so a steady setup never rewrites it.
  if (port != lastPort) {
    rememberPort(port);
  }
  return port;
}
