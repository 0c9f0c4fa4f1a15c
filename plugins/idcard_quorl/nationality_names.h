#pragma once

#include <string>

// Name of a resident card's nationality code, as shown to the card's reader.
std::string nationalityName(int code);
