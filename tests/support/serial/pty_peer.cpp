/*
 * Plays a serial device on the master side of a pseudo-terminal. One thread polls the master and
 * an eventfd, records what arrives under the mutex, wakes waiters and answers complete requests,
 * while send() writes to the same master from the caller's thread. Stopping means writing to the
 * eventfd and joining the thread; only then is the master closed.
 */
#include "pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace quorl::test {

namespace {

// 10 bits a byte at 9600 baud.
constexpr std::chrono::microseconds kByteTime(1042);

void writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    // A full buffer is waited out in steps of up to 100 ms and tried again without limit; other
    // errors end the call with the rest unsent.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd out{fd, POLLOUT, 0};
      poll(&out, 1, 100);
      continue;
    }
    if (n <= 0)
      return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

PtyPeer::PtyPeer(size_t requestSize, Responder responder)
    : m_requestSize(requestSize), m_responder(std::move(responder)) {
  char name[128] = {};
  // The slave stays open here as well, so the master keeps working while
  // the port's user closes and reopens the device.
  if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
    throw std::runtime_error("openpty failed");
  m_devicePath = name;
  fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
  fcntl(m_master, F_SETFD, FD_CLOEXEC);
  fcntl(m_slave, F_SETFD, FD_CLOEXEC);
  m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  m_thread = std::thread(&PtyPeer::serve, this);
}

PtyPeer::~PtyPeer() {
  hangUp();
  ::close(m_slave);
  ::close(m_wake);
}

bool PtyPeer::bindAs(const std::string& serialDir, int number) const {
  const std::string link = serialDir + "/COM" + std::to_string(number);
  // symlink() fails on an existing name, so an earlier link goes first.
  unlink(link.c_str());
  return symlink(m_devicePath.c_str(), link.c_str()) == 0;
}

std::string PtyPeer::received() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_received;
}

bool PtyPeer::waitForReceived(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_receivedChanged.wait_for(lock, timeout, [&] { return m_received.size() >= count; });
}

void PtyPeer::send(const std::string& bytes) {
  auto due = std::chrono::steady_clock::now();
  for (char byte : bytes) {
    std::this_thread::sleep_until(due);
    sendAtOnce(std::string(1, byte));
    // Added to the previous due time, not to the present, so late wake-ups do not add up: the
    // eleventh byte is due 10420 microseconds after the first.
    due += kByteTime;
  }
}

void PtyPeer::sendAtOnce(const std::string& bytes) { writeAll(m_master, bytes.data(), bytes.size()); }

void PtyPeer::hangUp() {
  // The thread must be gone first, or it could poll a closed descriptor.
  stopServing();
  if (m_master >= 0) {
    ::close(m_master);
    m_master = -1;
  }
}

termios PtyPeer::lineSettings() const {
  termios settings{};
  tcgetattr(m_slave, &settings);
  return settings;
}

bool PtyPeer::isExclusive() const {
  int exclusive = 0;
  return ioctl(m_slave, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

void PtyPeer::stopServing() {
  if (!m_thread.joinable())
    return;
  const uint64_t one = 1;
  if (::write(m_wake, &one, sizeof one) != sizeof one)
    throw std::runtime_error("cannot wake the peer thread");
  m_thread.join();
}

void PtyPeer::serve() {
  std::string pending;
  for (;;) {
    pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wake, POLLIN, 0}};
    // On EINTR revents stays 0 and the non-blocking read below finds data or gives EAGAIN, so the
    // loop goes on.
    if (poll(fds, 2, -1) < 0 && errno != EINTR)
      return;
    if (fds[1].revents != 0)
      return;
    char chunk[256];
    const ssize_t n = ::read(m_master, chunk, sizeof chunk);
    if (n <= 0) {
      if (n < 0 && (errno == EAGAIN || errno == EINTR))
        continue;
      return;
    }
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_received.append(chunk, static_cast<size_t>(n));
    }
    m_receivedChanged.notify_all();
    pending.append(chunk, static_cast<size_t>(n));
    // With a request size of 4, ten pending bytes give two replies and leave two bytes for the
    // next chunk.
    while (pending.size() >= m_requestSize) {
      // Runs on this thread without the mutex held, so a responder may call received().
      const std::string reply = m_responder ? m_responder(pending.substr(0, m_requestSize)) : std::string();
      pending.erase(0, m_requestSize);
      writeAll(m_master, reply.data(), reply.size());
    }
  }
}

}  // namespace quorl::test
