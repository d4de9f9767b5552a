// The temporary file is opened with O_TMPFILE where the file system allows
// it (it never has a name), else made and unlinked at once, in $TMPDIR or
// /tmp.
#include "platform/compressed/unpacked_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace mirnovet {
namespace {

// Collects bytes appended in order, in a vector at first and in a nameless temporary file once the
// total would pass the in-memory limit. Append checks the limits and calls Spill at most once per
// object, after which new bytes go to the descriptor and reads come from it. A nonnegative fd_ is
// what tells the two states apart. Finish comes last, handing the storage to a ByteSource that
// outlives the collector.
std::string TemporaryDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

int OpenUnlinkedFile(int& error) {
  const std::string dir = TemporaryDirectory();
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = dir + "/mirnovet-unpacked-XXXXXX";
  // mkostemp writes the chosen name over the X's in place, so the unlink below removes the file
  // really made.
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  ::unlink(name.c_str());
  return fd;
}

bool ReadAll(int fd, std::uint64_t offset, std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t got =
        ::pread(fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ended before the buffer was full, which counts as failure, so a short
    // read is never reported as success.
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(done));
  }
  return true;
}

// An unlinked temporary file, read with pread; closing it frees its room.
class TemporaryFileSource : public ByteSource {
 public:
  TemporaryFileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~TemporaryFileSource() override { ::close(fd_); }
  TemporaryFileSource(const TemporaryFileSource&) = delete;
  TemporaryFileSource& operator=(const TemporaryFileSource&) = delete;
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    // The offset is tested first so that the subtraction cannot wrap: with size 100, 20 bytes at
    // 90 fail because only 10 remain.
    if (offset > size_ || buffer.size() > size_ - offset) return false;
    return ReadAll(fd_, offset, buffer);
  }

 private:
  int fd_;
  std::uint64_t size_;
};

}  // namespace

UnpackedBytes::~UnpackedBytes() {
  if (fd_ >= 0) ::close(fd_);
}

bool UnpackedBytes::Spill() {
  int error = 0;
  fd_ = OpenUnlinkedFile(error);
  if (fd_ < 0) {
    error_ = std::string("cannot make a temporary file to unpack into: ") + std::strerror(error);
    return false;
  }
  // What was held goes in first, from position 0, so offsets in the file equal offsets in the
  // image. Later writes continue from there, since pread does not move the file position.
  if (!WriteAll(fd_, memory_)) {
    error_ = std::string("cannot unpack into a temporary file: ") + std::strerror(errno);
    return false;
  }
  memory_ = {};
  return true;
}

bool UnpackedBytes::Append(std::span<const std::uint8_t> bytes) {
  if (!error_.empty()) return false;
  // size_ never exceeds kUnpackLimit, so this subtraction cannot wrap, nor can the sum below
  // overflow.
  if (bytes.size() > kUnpackLimit - size_) {
    error_ = "unpacks to more than any disk held";
    return false;
  }
  // Exactly 8388608 bytes stay in memory; one more moves everything to the file.
  if (fd_ < 0 && size_ + bytes.size() > kUnpackInMemoryLimit && !Spill()) return false;
  if (fd_ >= 0) {
    if (!WriteAll(fd_, bytes)) {
      error_ = std::string("cannot unpack into a temporary file: ") + std::strerror(errno);
      return false;
    }
  } else {
    memory_.insert(memory_.end(), bytes.begin(), bytes.end());
  }
  size_ += bytes.size();
  return true;
}

bool UnpackedBytes::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
  if (offset > size_ || buffer.size() > size_ - offset) return false;
  if (fd_ >= 0) return ReadAll(fd_, offset, buffer);
  std::copy_n(memory_.begin() + static_cast<std::ptrdiff_t>(offset), buffer.size(), buffer.begin());
  return true;
}

std::unique_ptr<ByteSource> UnpackedBytes::Finish() {
  if (fd_ >= 0) {
    const int fd = fd_;
    // Ownership of the descriptor passes to the source, so the destructor must not close it too.
    fd_ = -1;
    return std::make_unique<TemporaryFileSource>(fd, size_);
  }
  return std::make_unique<OwnedByteSource>(std::move(memory_));
}

}  // namespace mirnovet
