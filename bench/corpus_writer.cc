// Writes a benchmark corpus of ARC archives directly in the ARC format:
// headers that every lister reads, data bytes that none of them decompresses.
// The same arguments always give the same bytes.
//
// Usage: mirnovet_bench_corpus DIR ARCHIVES MEMBERS_PER_ARCHIVE [SEED]
//        mirnovet_bench_corpus --member-files DIR COUNT [SEED]
//        mirnovet_bench_corpus --empty-members DIR COUNT [SEED]
// MEMBERS_PER_ARCHIVE is a number or a range LOW-HIGH, each archive's count
// drawn from it. The second form writes COUNT small member files (text and
// binary, fixed dates) from which bench/run has Debian's arc make real
// archives. The third writes one archive of COUNT zero-length stored members
// (29 bytes each) and after it an ordinary archive of 20 members: a listing
// far larger than any other, and the run must go on past it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

// splitmix64: small, fast and the same on every machine.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint32_t Below(std::uint32_t bound) { return static_cast<std::uint32_t>(Next() % bound); }

 private:
  std::uint64_t state_;
};

void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// An 8.3 name in upper case as DOS archivers stored it; a few have no extension.
std::string MemberName(Random& random) {
  static const char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
  static const char* const kExtensions[] = {"COM", "EXE", "TXT", "DOC", "BAS", "C",
                                            "H",   "ASM", "DAT", "BAT", "PAS", ""};
  std::string name;
  const std::uint32_t length = 1 + random.Below(8);
  for (std::uint32_t i = 0; i < length; ++i)
    name += kCharacters[random.Below(sizeof kCharacters - 1)];
  const char* extension = kExtensions[random.Below(sizeof kExtensions / sizeof kExtensions[0])];
  if (*extension != '\0') name += std::string(".") + extension;
  return name;
}

// One member: method 2 (stored) or 8 (crunched), a valid DOS date between 1984
// and 1995, and data bytes of the stated compressed size.
void AppendMember(std::string& out, Random& random) {
  const bool stored = random.Below(3) == 0;
  const std::uint32_t compressed = 16 + random.Below(1500);
  const std::uint32_t original =
      stored ? compressed : compressed + random.Below(compressed * 2 + 1);
  const std::uint32_t date =
      ((4 + random.Below(12)) << 9) | ((1 + random.Below(12)) << 5) | (1 + random.Below(28));
  const std::uint32_t time = (random.Below(24) << 11) | (random.Below(60) << 5) | random.Below(30);
  out += '\x1A';
  out += static_cast<char>(stored ? 2 : 8);
  std::string name = MemberName(random);
  name.resize(13, '\0');
  out += name;
  Put32(out, compressed);
  Put16(out, date);
  Put16(out, time);
  Put16(out, random.Below(0x10000));
  Put32(out, original);
  // Crunched data starts with its bit-width byte; the rest only needs to be there.
  const std::size_t dataStart = out.size();
  out.resize(dataStart + compressed);
  for (std::size_t i = dataStart; i < out.size(); i += 8) {
    const std::uint64_t bytes = random.Next();
    std::memcpy(&out[i], &bytes, std::min<std::size_t>(8, out.size() - i));
  }
  if (!stored) out[dataStart] = '\x0C';
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return ::close(fd) == 0 && ok;
}

// Small files as a DOS disk held them: half text that compresses well, half
// binary that does not, dated between 1986 and 1994.
int WriteMemberFiles(const std::string& dir, long count, Random& random) {
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    std::perror(dir.c_str());
    return 1;
  }
  std::string bytes;
  std::set<std::string> names;  // two members of one archive must differ in name
  for (long i = 0; i < count; ++i) {
    std::string name = MemberName(random);
    while (!names.insert(name).second) name = MemberName(random);
    const std::string path = dir + "/" + name;
    const std::uint32_t size = 50 + random.Below(4000);
    bytes.clear();
    if (random.Below(2) == 0) {
      while (bytes.size() < size) bytes += "REM line " + std::to_string(random.Below(100)) + "\r\n";
      bytes.resize(size);
    } else {
      for (std::uint32_t b = 0; b < size; ++b) bytes += static_cast<char>(random.Below(256));
    }
    if (!WriteFile(path, bytes)) {
      std::perror(path.c_str());
      return 1;
    }
    const timeval when[2] = {{505000000 + static_cast<time_t>(random.Below(250000000)), 0},
                             {505000000 + static_cast<time_t>(random.Below(250000000)), 0}};
    ::utimes(path.c_str(), when);
  }
  return 0;
}

// An archive of `count` stored members with no data, all named alike but
// for a counter, so that every one of them is a line of the listing.
std::string EmptyMembers(long count, Random& random) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(count) * 29 + 2);
  char name[13];
  for (long m = 0; m < count; ++m) {
    bytes += '\x1A';
    bytes += '\2';
    std::memset(name, 0, sizeof name);
    std::snprintf(name, sizeof name, "E%07ld.DAT", m % 10000000);
    bytes.append(name, sizeof name);
    Put32(bytes, 0);
    Put16(bytes, (10u << 9) | (6u << 5) | 15u);
    Put16(bytes, (12u << 11) | (30u << 5));
    Put16(bytes, random.Below(0x10000));
    Put32(bytes, 0);
  }
  bytes += "\x1A";
  bytes += '\0';
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && argc <= 5 && std::string(argv[1]) == "--member-files") {
    Random random(argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 1988);
    return WriteMemberFiles(argv[2], std::atol(argv[3]), random);
  }
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr,
                 "usage: %s DIR ARCHIVES MEMBERS_PER_ARCHIVE[-MOST] [SEED]\n"
                 "       %s --member-files DIR COUNT [SEED]\n"
                 "       %s --empty-members DIR COUNT [SEED]\n",
                 argv[0], argv[0], argv[0]);
    return 2;
  }
  const bool emptyMembers = std::string(argv[1]) == "--empty-members";
  const std::string dir = emptyMembers ? argv[2] : argv[1];
  Random random(argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 1988);
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    std::perror(dir.c_str());
    return 1;
  }
  std::string bytes;
  char name[32];
  if (emptyMembers) {
    bytes = EmptyMembers(std::atol(argv[3]), random);
    std::string ordinary;
    for (int m = 0; m < 20; ++m) AppendMember(ordinary, random);
    ordinary += "\x1A";
    ordinary += '\0';
    if (!WriteFile(dir + "/AR00001.ARC", bytes) || !WriteFile(dir + "/AR00002.ARC", ordinary)) {
      std::perror(dir.c_str());
      return 1;
    }
    return 0;
  }
  const long archives = std::atol(argv[2]);
  char* rest = nullptr;
  const long fewest = std::strtol(argv[3], &rest, 10);
  const long most = *rest == '-' ? std::atol(rest + 1) : fewest;
  for (long a = 1; a <= archives; ++a) {
    bytes.clear();
    // A fixed count draws nothing, so that such a corpus keeps its bytes.
    const long members =
        most <= fewest
            ? fewest
            : fewest +
                  static_cast<long>(random.Below(static_cast<std::uint32_t>(most - fewest + 1)));
    for (long m = 0; m < members; ++m) AppendMember(bytes, random);
    bytes += "\x1A";
    bytes += '\0';
    std::snprintf(name, sizeof name, "/AR%05ld.ARC", a);
    if (!WriteFile(dir + name, bytes)) {
      std::perror((dir + name).c_str());
      return 1;
    }
  }
  return 0;
}
