// The members that lsar -j (Debian's unar) lists, each as its fields, for
// checking hand-built fixtures against an independent reader.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_command.h"

namespace mirnovet::testing {

// One object of "lsarContents": its keys and their values as written
// (strings without their quotes, numbers as digits).
using LsarEntry = std::map<std::string, std::string>;

inline std::vector<LsarEntry> ListWithLsar(const std::string& archive) {
  const CommandResult result = RunCommand({"lsar", "-j", archive}, {"TZ=UTC"});
  std::vector<LsarEntry> entries;
  std::istringstream in(result.output);
  std::string line;
  bool inContents = false;
  int depth = 0;
  while (std::getline(in, line)) {
    if (line.find("\"lsarContents\"") != std::string::npos) {
      inContents = true;
      continue;
    }
    if (!inContents) continue;
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    if (line[first] == '{') {
      if (depth++ == 0) entries.emplace_back();
      continue;
    }
    if (line[first] == '}') {
      --depth;
      continue;
    }
    if (line[first] == ']' && depth == 0) break;
    if (depth != 1 || line[first] != '"') continue;
    const std::size_t keyEnd = line.find('"', first + 1);
    std::string value = line.substr(line.find(':', keyEnd) + 1);
    value.erase(0, value.find_first_not_of(' '));
    if (!value.empty() && value.back() == ',') value.pop_back();
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    entries.back()[line.substr(first + 1, keyEnd - first - 1)] = value;
  }
  return entries;
}

// "2021-03-28 02:30:00 +0000" as the listing writes a stamp: "03-28-21 02:30:00".
inline std::string LsarStamp(const std::string& date) {
  if (date.size() < 19) return date;
  return date.substr(5, 2) + "-" + date.substr(8, 2) + "-" + date.substr(2, 2) + " " +
         date.substr(11, 8);
}

}  // namespace mirnovet::testing
