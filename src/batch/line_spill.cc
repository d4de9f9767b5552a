// The spill is an O_TMPFILE where the file system has them, else a file
// made by mkstemp and unlinked at once.
#include "batch/line_spill.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/process/write_all.h"

namespace mirnovet {
namespace {

constexpr std::size_t kReadBlock = std::size_t{256} << 10;

std::string TemporaryDirectory() {
  const char* directory = std::getenv("TMPDIR");
  return directory != nullptr && *directory != '\0' ? directory : "/tmp";
}

}  // namespace

LineSpill::~LineSpill() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

int LineSpill::Make() {
  const std::string directory = TemporaryDirectory();
  descriptor_ = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (descriptor_ >= 0) return 0;
  std::string name = directory + "/mirnovet-XXXXXX";
  descriptor_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (descriptor_ < 0) return errno;
  ::unlink(name.c_str());
  return 0;
}

int LineSpill::Append(std::string_view text) {
  if (descriptor_ < 0) {
    if (const int failure = Make(); failure != 0) return failure;
  }
  std::size_t written = 0;
  const int failure = WriteAll(descriptor_, text, written);
  if (failure != 0) {
    // What went out in part is no line: it is taken back.
    if (::ftruncate(descriptor_, static_cast<off_t>(size_)) == 0) {
      ::lseek(descriptor_, static_cast<off_t>(size_), SEEK_SET);
    }
    return failure;
  }
  size_ += text.size();
  return 0;
}

int LineSpill::ReadBack(const std::function<void(std::string_view)>& take) const {
  if (size_ == 0) return 0;
  // Not zeroed: every byte handed on was read into it first.
  const std::unique_ptr<char[]> block(new char[kReadBlock]);
  for (std::uint64_t at = 0; at < size_;) {
    const ssize_t got = ::pread(descriptor_, block.get(), kReadBlock, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return EIO;  // the file is shorter than what was kept
    take(std::string_view(block.get(), static_cast<std::size_t>(got)));
    at += static_cast<std::uint64_t>(got);
  }
  return 0;
}

void LineSpill::Clear() {
  if (descriptor_ < 0) return;
  if (::ftruncate(descriptor_, 0) != 0 || ::lseek(descriptor_, 0, SEEK_SET) != 0) {
    ::close(descriptor_);  // a new file next time
    descriptor_ = -1;
  }
  size_ = 0;
}

}  // namespace mirnovet
