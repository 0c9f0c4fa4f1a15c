#pragma once

#include <termios.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace quorl::test {

// A device on the far side of a pseudo-terminal. It records every byte the
// port's user writes, cuts the stream into requests of a fixed size and
// answers each with what the responder returns (nothing for a silent device).
class PtyPeer {
 public:
  using Responder = std::function<std::string(const std::string& request)>;

  PtyPeer(size_t requestSize, Responder responder);
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  const std::string& devicePath() const { return m_devicePath; }
  // Makes the device the port COM<number> of a QUORL_SERIAL_DIR folder.
  bool bindAs(const std::string& serialDir, int number) const;

  std::string received() const;
  bool waitForReceived(size_t count, std::chrono::milliseconds timeout) const;

  // Sends bytes at the line rate of 9600 baud 8N1, as a scanner would.
  void send(const std::string& bytes);
  // Sends bytes in one write.
  void sendAtOnce(const std::string& bytes);
  // Ends the device's side: the port's user sees a hang-up.
  void hangUp();

  // What the port's user set on the line.
  termios lineSettings() const;
  bool isExclusive() const;

 private:
  void serve();
  void stopServing();

  int m_master = -1;
  int m_slave = -1;
  int m_wake = -1;
  std::string m_devicePath;
  size_t m_requestSize;
  Responder m_responder;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_receivedChanged;
  std::string m_received;
  std::thread m_thread;
};

}  // namespace quorl::test
