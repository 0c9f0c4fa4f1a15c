/*
 * Reads and changes ini files line by line, without keeping anything between calls. The helpers
 * classify a line as section header or entry; a string or integer lookup goes through
 * readProfileSection(), so the file is read again for each. Writing loads all lines, changes or
 * inserts one entry, and replaces the file as a whole.
 */
#include "profile_file.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quorl::plugin {
namespace {

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  // An all-blank text must leave here, as substr() throws when it starts at npos. Trimming "\r" as
  // well lets files with CRLF line ends match.
  if (first == std::string::npos)
    return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower() is undefined for negative values, which a plain char above 127 can be.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A file that cannot be opened gives no lines, so readers find nothing and a write starts a new
// file.
std::vector<std::string> linesOf(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The section name of a "[name]" line.
std::optional<std::string> sectionOf(const std::string& line) {
  const std::string text = trimmed(line);
  if (text.size() < 2 || text.front() != '[' || text.back() != ']')
    return std::nullopt;
  return trimmed(text.substr(1, text.size() - 2));
}

// Key and value of a "key=value" line.
std::optional<std::pair<std::string, std::string>> entryOf(const std::string& line) {
  const std::string text = trimmed(line);
  const size_t equals = text.find('=');
  if (text.empty() || text.front() == ';' || equals == std::string::npos)
    return std::nullopt;
  // Splits at the first "=", so "a=b=c" gives key "a" and value "b=c".
  return std::make_pair(trimmed(text.substr(0, equals)), trimmed(text.substr(equals + 1)));
}

}  // namespace

std::vector<std::pair<std::string, std::string>> readProfileSection(const std::string& path,
                                                                    const std::string& section) {
  std::vector<std::pair<std::string, std::string>> entries;
  bool inSection = false;
  for (const std::string& line : linesOf(path)) {
    if (const auto name = sectionOf(line)) {
      // Sections with the same name are read as one, because a later header switches collecting on
      // again.
      inSection = sameName(*name, section);
    } else if (inSection) {
      if (auto entry = entryOf(line))
        entries.push_back(std::move(*entry));
    }
  }
  return entries;
}

std::optional<std::string> readProfileString(const std::string& path, const std::string& section,
                                             const std::string& key) {
  for (const auto& [name, value] : readProfileSection(path, section)) {
    // With duplicate keys the first one wins.
    if (sameName(name, key))
      return value;
  }
  return std::nullopt;
}

int readProfileInt(const std::string& path, const std::string& section, const std::string& key, int fallback) {
  const auto value = readProfileString(path, section, key);
  // "12ab" gives 12 and a value without leading digits gives 0; the fallback serves only a missing
  // key.
  return value ? static_cast<int>(std::strtol(value->c_str(), nullptr, 10)) : fallback;
}

bool writeProfileString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value) {
  std::vector<std::string> lines = linesOf(path);
  const std::string entry = key + "=" + value;
  bool inSection = false;
  bool written = false;
  auto sectionEnd = lines.end();
  for (auto line = lines.begin(); line != lines.end() && !written; ++line) {
    if (const auto name = sectionOf(*line)) {
      // Stops at the header after the first matching section; inSection stays true, which tells
      // the insertion below that the section exists.
      if (inSection)
        break;
      inSection = sameName(*name, section);
      if (inSection)
        sectionEnd = line + 1;
    } else if (inSection) {
      const auto found = entryOf(*line);
      if (found && sameName(found->first, key)) {
        *line = entry;
        written = true;
      } else if (!trimmed(*line).empty()) {
        // Remembers the place after the last non-blank line, so a new key goes above the blank
        // lines that part this section from the next.
        sectionEnd = line + 1;
      }
    }
  }
  if (!written) {
    if (sectionEnd == lines.end() && !inSection) {
      lines.push_back("[" + section + "]");
      lines.push_back(entry);
    } else {
      lines.insert(sectionEnd, entry);
    }
  }
  // Written beside the file and renamed over it, so a reader never sees half a file.
  const std::string temporary = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::trunc);
    for (const std::string& line : lines)
      out << line << '\n';
    // Also catches a failed open, since the stream keeps its error state.
    if (!out.flush()) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace quorl::plugin
