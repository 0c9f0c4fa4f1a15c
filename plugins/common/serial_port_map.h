// Serial ports keep their Windows names ("COM3", "\\.\COM12"). A name stands
// for the device $QUORL_SERIAL_DIR/COM<n> or, failing that, the one the
// [SERIALCOMM] map of $XDG_CONFIG_HOME/Quorl/Cfg/serial.ini gives it
// ("COM3=/dev/ttyUSB0"); with neither, the port does not exist. The same map,
// by ascending number, stands in for the registry's list of serial ports.
#pragma once

#include <string>
#include <vector>

namespace quorl::plugin {

// The port names of the map ("COM3", "\\.\COM12"), by ascending port number;
// names without a number are left out.
std::vector<std::string> serialPortNames();

// The decimal number at the end of a port name ("COM12" gives 12); -1 when there is none.
int serialPortNumber(const std::string& name);

// The Windows name of port `number`: "COM3" below 10, "\\.\COM12" from 10 up,
// the form the device namespace needs for two-digit ports.
std::string serialPortName(int number);

// The device a port name stands for; empty when the port does not exist, so
// that nothing unconfigured is ever opened.
std::string resolveSerialPort(const std::string& name);

}  // namespace quorl::plugin
