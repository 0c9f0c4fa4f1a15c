// The serial ports of this platform: the [SERIALCOMM] map of
// $XDG_CONFIG_HOME/Quorl/Cfg/serial.ini ("COM3=/dev/ttyUSB0"), which stands in
// for the registry's list of serial ports.
#pragma once

#include <string>
#include <vector>

namespace quorl::plugin {

// The port names of the map ("COM3", "\\.\COM12"), by ascending port number;
// names without a number are left out.
std::vector<std::string> serialPortNames();

// The decimal number at the end of a port name ("COM12" gives 12); -1 when there is none.
int serialPortNumber(const std::string& name);

}  // namespace quorl::plugin
