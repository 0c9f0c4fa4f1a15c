#pragma once

#include <string>

namespace quorl::plugin {

// The Windows name of port `number`: "COM3" below 10, "\\.\COM12" from 10 up,
// the form the device namespace needs for two-digit ports.
std::string serialPortName(int number);

// The port number of a Windows port name ("COM3", "\\.\COM12"), 0 when the
// text names no serial port.
int serialPortNumber(const std::string& name);

// The device a Windows port name stands for: the entry COM<n> of
// $QUORL_SERIAL_DIR, else the [SERIALCOMM] map of
// $XDG_CONFIG_HOME/Quorl/Cfg/serial.ini. Empty when the port does not exist,
// so that nothing unconfigured is ever opened.
std::string resolveSerialPort(const std::string& name);

}  // namespace quorl::plugin
