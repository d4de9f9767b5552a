// The header floor: opens every archive of a directory and walks its member
// headers, and does nothing else. No lister can list for less.
//
// Usage: mirnovet_header_floor [--per-header] DIR
// --per-header reads each header with its own pread instead of 64 KiB at a
// time. Prints the number of archives and members.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "arc_walk.h"

int main(int argc, char** argv) {
  using mirnovet::bench::Walk;
  const Walk walk =
      argc == 3 && std::string_view(argv[1]) == "--per-header" ? Walk::kPerHeader : Walk::kBuffered;
  if (argc != 2 && !(argc == 3 && walk == Walk::kPerHeader)) {
    std::fprintf(stderr, "usage: %s [--per-header] DIR\n", argv[0]);
    return 2;
  }
  const char* path = argv[argc - 1];
  DIR* dir = ::opendir(path);
  if (dir == nullptr) {
    std::perror(path);
    return 1;
  }
  const int dirFd = ::dirfd(dir);
  long archives = 0;
  long members = 0;
  unsigned checksum = 0;  // keeps the walk from being optimised away
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ++archives;
    members += mirnovet::bench::WalkArchive(
        fd, walk, [&](const mirnovet::bench::MemberHeader& member) { checksum += member.crc; });
    ::close(fd);
  }
  ::closedir(dir);
  std::printf("%ld archives, %ld members (%u)\n", archives, members, checksum);
  return 0;
}
