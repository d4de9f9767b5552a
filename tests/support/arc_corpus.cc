// Archives are built in a scratch directory of their own, so that `arc`
// stores the bare member names.
#include "support/arc_corpus.h"

#include <time.h>
#include <utime.h>

#include <sstream>
#include <stdexcept>

#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet::testing {
namespace {

// Reads the time as UTC: timegm ignores the host's zone, where mktime would shift the stamp by it.
// strptime gives null when the text does not start in the expected form, and utime then sets
// access and modification time alike.
void SetUtcTime(const std::string& path, const std::string& time) {
  std::tm fields{};
  if (strptime(time.c_str(), "%Y-%m-%d %H:%M:%S", &fields) == nullptr) {
    throw std::runtime_error("bad member time " + time);
  }
  const time_t seconds = timegm(&fields);
  const utimbuf times{seconds, seconds};
  if (utime(path.c_str(), &times) != 0) throw std::runtime_error("utime failed on " + path);
}

// "name<blanks>\t8 (Crunched)\t  591  2311  1991-03-05 14:07  736C"
NomarchEntry ParseNomarchLine(const std::string& line) {
  // The tab ends the blank-padded name, and the bracket closing the method ends the second column.
  // The bracket is sought only from the tab on, so one inside a file name does no harm.
  const std::size_t tab = line.find('\t');
  const std::size_t method = line.find(')', tab);
  if (tab == std::string::npos || method == std::string::npos) {
    throw std::runtime_error("unexpected nomarch line: " + line);
  }
  NomarchEntry entry;
  entry.name = line.substr(0, line.find_last_not_of(' ', tab - 1) + 1);
  // After the bracket the sample line leaves 591, 2311, the date, the time and the CRC. The CRC is
  // read only to prove that the line is complete, and is then dropped.
  std::istringstream fields(line.substr(method + 1));
  std::string crc;
  if (!(fields >> entry.compressedSize >> entry.originalSize >> entry.date >> entry.time >> crc)) {
    throw std::runtime_error("unexpected nomarch line: " + line);
  }
  return entry;
}

}  // namespace

// `env -C` runs arc inside the scratch directory, so a relative archivePath would be resolved
// there and not in the caller's directory.
void MakeArcArchive(const std::string& archivePath, const std::vector<ArcMember>& members) {
  const TempTree scratch;
  std::vector<std::string> argv = {"env", "-C", scratch.path(), "arc", "a", archivePath};
  for (const ArcMember& member : members) {
    scratch.WriteFile(member.name, member.content);
    // The time is set after the content is written, because writing would stamp the file with the
    // present time.
    SetUtcTime(scratch.At(member.name), member.time);
    argv.push_back(member.name);
  }
  const CommandResult result = RunCommand(argv, {"TZ=UTC"});
  if (result.exitStatus != 0)
    throw std::runtime_error("arc failed: " + result.output + result.error);
}

std::vector<NomarchEntry> ListWithNomarch(const std::string& archivePath) {
  const CommandResult result = RunCommand({"nomarch", "-lvU", archivePath});
  if (result.exitStatus != 0) throw std::runtime_error("nomarch failed: " + result.error);
  std::vector<NomarchEntry> entries;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) entries.push_back(ParseNomarchLine(line));
  return entries;
}

}  // namespace mirnovet::testing
