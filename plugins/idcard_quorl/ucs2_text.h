#pragma once

#include <cstddef>
#include <string>

// UTF-8 text of `count` UTF-16 units, ending early at the first NUL unit. Unpaired
// surrogates become U+FFFD.
std::string utf8FromUtf16(const char16_t* units, size_t count);

// `text` without any blank (U+0020).
std::string withoutBlanks(std::string text);
