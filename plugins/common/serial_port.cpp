/*
 * Drives a serial line through a raw, non-blocking tty descriptor, with an eventfd beside it that
 * wakes a waiting read. open() claims the device and creates both descriptors, and configure()
 * then sets the line format. read() and write() loop over poll() until all bytes are moved or a
 * deadline worked out from the stored timeouts passes. An abort stays in force for later reads
 * until resumeReads() or a new open() clears it.
 */
#include "serial_port.h"

#include "serial_port_map.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>

namespace quorl::plugin {

namespace {

using Clock = std::chrono::steady_clock;

speed_t speedFor(int baudRate) {
  switch (baudRate) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      // Marks an unsupported rate, which configure() refuses; termios itself would take B0 as a
      // request to hang up.
      return B0;
  }
}

tcflag_t sizeFor(int dataBits) {
  switch (dataBits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    case 8:
      return CS8;
    default:
      return 0;
  }
}

int millisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<long long>(left, 0));
}

Clock::time_point deadlineAfter(unsigned multiplier, unsigned constant, size_t size) {
  // A multiplier of 10, a constant of 50 and 20 bytes give 250 ms. Widening to 64 bits first keeps
  // a large product from wrapping.
  const auto total = static_cast<uint64_t>(multiplier) * size + constant;
  // Two zero timeouts mean no limit; the far end of the clock stands for that and becomes poll()'s
  // endless -1 in timeoutUntil().
  return total == 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(total);
}

int timeoutUntil(Clock::time_point deadline) {
  return deadline == Clock::time_point::max() ? -1 : millisecondsUntil(deadline);
}

}  // namespace

SerialPort::~SerialPort() { close(); }

bool SerialPort::open(const std::string& windowsName) {
  close();
  const std::string device = resolveSerialPort(windowsName);
  if (device.empty())
    return false;
  m_fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (m_fd < 0)
    return false;
  termios raw{};
  // flock keeps out every other opener that locks, TIOCEXCL every other
  // opener without CAP_SYS_ADMIN.
  if (!isatty(m_fd) || flock(m_fd, LOCK_EX | LOCK_NB) != 0 || ioctl(m_fd, TIOCEXCL) != 0 ||
      tcgetattr(m_fd, &raw) != 0) {
    ::close(m_fd);
    // The descriptor is closed directly here because close() would also clear the tty's exclusive
    // flag, which may belong to the opener that holds the lock.
    m_fd = -1;
    return false;
  }
  cfmakeraw(&raw);
  // CLOCAL ignores the modem control lines, so a device that does not drive them still works;
  // CREAD switches the receiver on.
  raw.c_cflag |= CLOCAL | CREAD;
  m_abortFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Either failure goes through close(), which copes with an eventfd that was not created.
  if (tcsetattr(m_fd, TCSANOW, &raw) != 0 || m_abortFd < 0) {
    close();
    return false;
  }
  return true;
}

void SerialPort::close() {
  if (m_fd >= 0) {
    // The exclusive flag belongs to the tty, not to this descriptor.
    ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
  }
  if (m_abortFd >= 0) {
    ::close(m_abortFd);
    m_abortFd = -1;
  }
}

bool SerialPort::configure(const SerialLineSettings& settings) {
  const speed_t speed = speedFor(settings.baudRate);
  const tcflag_t size = sizeFor(settings.dataBits);
  termios tio{};
  if (m_fd < 0 || speed == B0 || size == 0 || (settings.stopBits != 1 && settings.stopBits != 2) ||
      tcgetattr(m_fd, &tio) != 0)
    return false;
  // Clears the old size, parity and stop bits before adding the new ones, as leftover bits would
  // mix two formats.
  tio.c_cflag = (tio.c_cflag & ~(CSIZE | PARENB | PARODD | CSTOPB)) | size | CLOCAL | CREAD;
  if (settings.stopBits == 2)
    tio.c_cflag |= CSTOPB;
  tio.c_iflag &= ~INPCK;
  if (settings.parity != SerialParity::None) {
    tio.c_cflag |= PARENB | (settings.parity == SerialParity::Odd ? PARODD : 0);
    tio.c_iflag |= INPCK;
  }
  return cfsetispeed(&tio, speed) == 0 && cfsetospeed(&tio, speed) == 0 && tcsetattr(m_fd, TCSANOW, &tio) == 0;
}

bool SerialPort::abortReads() {
  const uint64_t one = 1;
  // The eventfd's counter stays above zero until it is read, so the abort also stops a read() that
  // begins later.
  return m_abortFd >= 0 && ::write(m_abortFd, &one, sizeof one) == sizeof one;
}

bool SerialPort::resumeReads() {
  uint64_t count = 0;
  // Reading sets the counter back to zero. EAGAIN means that it was zero already, so resuming
  // without an abort succeeds too.
  return m_abortFd >= 0 && (::read(m_abortFd, &count, sizeof count) == sizeof count || errno == EAGAIN);
}

bool SerialPort::readsAborted() const {
  pollfd abort{m_abortFd, POLLIN, 0};
  return m_abortFd >= 0 && poll(&abort, 1, 0) == 1;
}

int SerialPort::read(void* buffer, size_t size) {
  if (m_fd < 0)
    return -1;
  auto* bytes = static_cast<unsigned char*>(buffer);
  const auto total = deadlineAfter(m_timeouts.readTotalMultiplier, m_timeouts.readTotalConstant, size);
  const auto interval = std::chrono::milliseconds(m_timeouts.readInterval);
  // Until the first bytes arrive only the total limit applies; the interval starts to count after
  // that.
  auto deadline = total;
  size_t got = 0;
  int result = 0;
  while (got < size) {
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_abortFd, POLLIN, 0}};
    const int ready = poll(fds, 2, timeoutUntil(deadline));
    if (ready < 0 && errno == EINTR)
      continue;
    // A timeout is no error: the caller gets the bytes received so far, possibly 0.
    if (ready == 0)
      break;
    // Tested before the port is read, so an abort wins even when bytes are waiting.
    if (ready < 0 || fds[1].revents != 0 || (fds[0].revents & (POLLERR | POLLNVAL))) {
      result = -1;
      break;
    }
    const ssize_t n = ::read(m_fd, bytes + got, size - got);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
      continue;
    if (n <= 0) {
      result = -1;
      break;
    }
    got += static_cast<size_t>(n);
    // Each arrival restarts the interval but cannot pass the total: with a 20 ms interval and 250
    // ms in total, bytes at 240 ms leave 10 ms.
    if (m_timeouts.readInterval != 0)
      deadline = std::min(total, Clock::now() + interval);
  }
  return result < 0 ? -1 : static_cast<int>(got);
}

int SerialPort::write(const void* data, size_t size) {
  if (m_fd < 0)
    return -1;
  const auto* bytes = static_cast<const unsigned char*>(data);
  const auto deadline = deadlineAfter(m_timeouts.writeTotalMultiplier, m_timeouts.writeTotalConstant, size);
  size_t sent = 0;
  while (sent < size) {
    pollfd fd{m_fd, POLLOUT, 0};
    const int ready = poll(&fd, 1, timeoutUntil(deadline));
    if (ready < 0 && errno == EINTR)
      continue;
    // The time is up; the count returned is then smaller than `size`, and the caller has to
    // compare the two.
    if (ready == 0)
      break;
    if (ready < 0 || (fd.revents & (POLLERR | POLLHUP | POLLNVAL)))
      return -1;
    const ssize_t n = ::write(m_fd, bytes + sent, size - sent);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
      continue;
    if (n < 0)
      return -1;
    // A non-blocking descriptor may take only part of the data, so the loop goes on from the first
    // unsent byte.
    sent += static_cast<size_t>(n);
  }
  return static_cast<int>(sent);
}

bool SerialPort::purge(unsigned flags) {
  if (m_fd < 0)
    return false;
  const bool tx = flags & kPurgeTxClear;
  const bool rx = flags & kPurgeRxClear;
  // Flags other than the two clear bits are ignored, and a call with neither of them succeeds
  // without doing anything.
  if (!tx && !rx)
    return true;
  return tcflush(m_fd, tx && rx ? TCIOFLUSH : (tx ? TCOFLUSH : TCIFLUSH)) == 0;
}

int SerialPort::bytesWaiting() const {
  if (m_fd < 0)
    return -1;
  pollfd fd{m_fd, POLLIN, 0};
  int waiting = 0;
  // The zero-timeout poll() only looks for a failed or hung-up line, so that this gives -1 and not
  // a count of 0.
  if (poll(&fd, 1, 0) < 0 || (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) || ioctl(m_fd, FIONREAD, &waiting) != 0)
    return -1;
  return waiting;
}

}  // namespace quorl::plugin
