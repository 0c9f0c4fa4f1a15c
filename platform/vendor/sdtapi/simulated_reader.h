#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The one simulated ID card reader behind the stand-in's entry points.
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

  void clear();
  void addPort(int port, int samStatus);
  void removePort(int port);
  void putCard(std::vector<uint8_t> text, std::vector<uint8_t> photo, std::vector<uint8_t> finger);
  void takeCard();
  void holdStep(const std::string& step);
  bool waitHeld(int timeoutMs);
  void releaseStep();
  std::string callLog();
  int closedPortCalls();
  int openPortCount();

 private:
  SimulatedReader();
  // Waits while `step` is held; afterwards the port state is looked at, so a port
  // closed by another thread during the hold counts as a call on a closed port.
  void passHold(const std::string& step, std::unique_lock<std::mutex>& lock);
  bool isOpen(const std::string& step, int port);
  int answer(const std::string& step, const std::string& arguments, int status);

  std::mutex m_mutex;
  std::condition_variable m_holdChanged;
  std::map<int, int> m_samStatusByPort;
  std::set<int> m_openPorts;
  bool m_cardPresent = false;
  std::vector<uint8_t> m_text;
  std::vector<uint8_t> m_photo;
  std::vector<uint8_t> m_finger;
  std::string m_heldStep;
  bool m_callHeld = false;
  std::string m_log;
  int m_closedPortCalls = 0;
};
