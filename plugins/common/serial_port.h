#pragma once

#include <cstddef>
#include <string>

namespace quorl::plugin {

enum class SerialParity { None, Odd, Even };

// The line settings a Windows DCB would carry.
struct SerialLineSettings {
  int baudRate = 9600;
  int dataBits = 8;
  SerialParity parity = SerialParity::None;
  int stopBits = 1;
};

// COMMTIMEOUTS in milliseconds, with the Windows meaning: a read ends after
// readTotalMultiplier * requested + readTotalConstant, or once readInterval
// passes between two bytes; a write ends after writeTotalMultiplier * size +
// writeTotalConstant. A zero total means no total limit, a zero interval no
// interval limit.
struct SerialTimeouts {
  unsigned readInterval = 0;
  unsigned readTotalMultiplier = 0;
  unsigned readTotalConstant = 0;
  unsigned writeTotalMultiplier = 0;
  unsigned writeTotalConstant = 0;
};

enum SerialPurge : unsigned {
  kPurgeTxClear = 1u << 0,
  kPurgeRxClear = 1u << 1,
};

// A serial port opened by its Windows name: raw, exclusive (TIOCEXCL and
// flock), with the Windows time-outs kept by poll deadlines. End of file or a
// hang-up is a failure. One thread may read while another writes or purges.
class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  bool open(const std::string& windowsName);
  void close();
  bool isOpen() const { return m_fd >= 0; }

  bool configure(const SerialLineSettings& settings);
  void setTimeouts(const SerialTimeouts& timeouts) { m_timeouts = timeouts; }

  // Bytes read (0 after a time-out with nothing), -1 on failure or abort.
  int read(void* buffer, size_t size);
  // Bytes written (fewer than asked after a time-out), -1 on failure.
  int write(const void* data, size_t size);
  bool purge(unsigned flags);
  // Ends a read in progress on another thread and fails every read until
  // resumeReads(), so that a reader being stopped cannot start a new one.
  bool abortReads();
  bool resumeReads();
  bool readsAborted() const;
  // Bytes in the input queue, -1 when the port failed or hung up.
  int bytesWaiting() const;

 private:
  int m_fd = -1;
  int m_abortFd = -1;
  SerialTimeouts m_timeouts;
};

}  // namespace quorl::plugin
