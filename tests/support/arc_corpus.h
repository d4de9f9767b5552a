// Real ARC archives for end-to-end tests, made by Debian's `arc`, and their
// members as Debian's `nomarch` lists them.
#pragma once

#include <string>
#include <vector>

namespace mirnovet::testing {

struct ArcMember {
  std::string name;     // as stored in the archive
  std::string content;  // the file's bytes
  std::string time;     // modification time, UTC: "YYYY-MM-DD HH:MM:SS" (even seconds)
};

// Makes the archive `archivePath` (a host path) from the members, added in
// the given order by `arc a` with TZ=UTC, so that the stored DOS times are
// the members' times. Throws std::runtime_error when `arc` fails.
void MakeArcArchive(const std::string& archivePath, const std::vector<ArcMember>& members);

// One member line of `nomarch -lvU`.
struct NomarchEntry {
  std::string name;
  long long compressedSize = 0;
  long long originalSize = 0;
  std::string date;  // YYYY-MM-DD
  std::string time;  // HH:MM (nomarch shows no seconds)
};

// The members of an archive in nomarch's order. Throws std::runtime_error
// when nomarch fails or writes a line it does not usually write.
std::vector<NomarchEntry> ListWithNomarch(const std::string& archivePath);

}  // namespace mirnovet::testing
