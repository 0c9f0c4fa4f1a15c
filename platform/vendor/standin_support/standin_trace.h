#pragma once

#include <string>

namespace standin {

// Appends `line` and a line feed to the file named by QUORL_TRACE; does nothing
// when the variable is unset. Safe from any thread and any stand-in library.
void traceLine(const std::string& line);

}  // namespace standin
