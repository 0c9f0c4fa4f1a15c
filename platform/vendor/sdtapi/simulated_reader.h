#pragma once

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

// The one simulated ID card reader behind the stand-in's entry points: the
// ports it opened and a held step; what lies on it comes from the rig.
class SimulatedReader {
 public:
  static SimulatedReader& instance();
  ~SimulatedReader();

  int openPort(int port);
  int closePort(int port);
  int samStatus(int port);
  int findCard(int port);
  int selectCard(int port);
  int readCard(int port, unsigned char* text, unsigned int* textLength, unsigned char* photo, unsigned int* photoLength,
               unsigned char* finger, unsigned int* fingerLength);

  void holdStep(const std::string& step);
  bool waitHeld(int timeoutMs);
  void releaseStep();

 private:
  SimulatedReader();
  // Waits while `step` is held; afterwards the port state is looked at, so a port
  // closed by another thread during the hold counts as a call on a closed port.
  void passHold(const std::string& step, std::unique_lock<std::mutex>& lock);
  bool isOpen(const std::string& step, int port);
  int answer(const std::string& step, const std::string& arguments, int status);

  std::mutex m_mutex;
  std::condition_variable m_holdChanged;
  std::set<int> m_openPorts;
  std::string m_heldStep;
  bool m_callHeld = false;
};
