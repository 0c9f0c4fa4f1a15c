// Ini files as the Windows private-profile calls read and write them:
// "[section]" lines and "key=value" lines, names compared without case,
// blanks around names and values ignored, ";" comment lines kept.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorl::plugin {

// The value of `key` in `section`; nothing when the file, section or key is missing.
std::optional<std::string> readProfileString(const std::string& path, const std::string& section,
                                             const std::string& key);
// The leading decimal number of the value, or `fallback` when there is no value.
int readProfileInt(const std::string& path, const std::string& section, const std::string& key, int fallback);
// Every key and value of `section`, in file order.
std::vector<std::pair<std::string, std::string>> readProfileSection(const std::string& path,
                                                                    const std::string& section);
// Sets `key` in `section`, adding the section or key when missing and keeping
// the rest of the file. The folder must exist. False when the file cannot be written.
bool writeProfileString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value);

}  // namespace quorl::plugin
