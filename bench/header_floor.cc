// The header floor: opens every archive of a directory and walks its member
// headers, and does nothing else. No lister can list for less.
//
// Usage: mirnovet_header_floor DIR   (prints the number of archives and members)
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "arc_walk.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  DIR* dir = ::opendir(argv[1]);
  if (dir == nullptr) {
    std::perror(argv[1]);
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
        fd, [&](const mirnovet::bench::MemberHeader& member) { checksum += member.crc; });
    ::close(fd);
  }
  ::closedir(dir);
  std::printf("%ld archives, %ld members (%u)\n", archives, members, checksum);
  return 0;
}
