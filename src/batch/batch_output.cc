// The catalogue file is opened for a group of whole archives, gathered
// before, and closed with their one write; standard output takes the same
// groups.
#include "batch/batch_output.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <utility>

#include "platform/files/host_file_system.h"
#include "platform/process/write_all.h"

namespace mirnovet {
namespace {

// A long archive's lines on standard output go out in parts of this size.
constexpr std::size_t kLongArchivePart = CatalogueFile::kWriteChunk;

std::string AbsolutePath(const std::string& path) {
  std::error_code failure;
  const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
  return failure ? path : absolute.lexically_normal().string();
}

}  // namespace

CatalogueFileSink::CatalogueFileSink(std::string hostPath, InterruptedWrite interruptedWrite,
                                     LockWaitNotice lockWait)
    : path_(AbsolutePath(hostPath)),
      interruptedWrite_(interruptedWrite),
      lockWait_(std::move(lockWait)) {}

CatalogueFile& CatalogueFileSink::NewFile() {
  file_.reset();
  file_.emplace(interruptedWrite_, kWaitWhileHeld);
  file_->NoticeLockWait(lockWait_);
  return *file_;
}

bool CatalogueFileSink::Start(std::string& error) {
  if (!MendCatalogueEnd(HostFileSystem(), path_, error, kWaitWhileHeld, lockWait_)) return false;
  CatalogueFile& file = NewFile();
  if (!file.Open(HostFileSystem(), path_, error)) return false;
  if (!file.Close(error)) return false;
  identity_ = file.identity();
  return true;
}

void CatalogueFileSink::AppendRecord(const CatalogRecord& record) {
  if (!failure_.empty()) return;
  account_.Line();
  if (gathering_ == Gathering::kInCatalogue) {
    file_->AppendRecord(record);
    return;
  }
  AppendCatalogRecord(record, gathered_);
  gathered_ += kCatalogueLineEnd;
  if (gathered_.size() < kBatchMemoryLines) return;
  if (spill_.Append(gathered_) == 0) {
    gathered_.clear();
    return;
  }
  // No room to keep them aside: the rest of the archive goes into the
  // catalogue in parts as it comes, under its lock until the archive ends.
  // Slower for other runs, but memory stays bounded and the lines whole.
  if (!OpenAndPour()) {
    account_.NotWritten();
    return;
  }
  spill_.Clear();
  gathered_.clear();
  gathering_ = Gathering::kInCatalogue;
}

bool CatalogueFileSink::EndArchive() {
  if (!failure_.empty()) return false;
  account_.EndArchive();
  return (gathering_ == Gathering::kAside && spill_.size() + gathered_.size() < kBatchWriteGroup) ||
         Flush();
}

bool CatalogueFileSink::EndDisk() {
  return failure_.empty() && Flush();
}

bool CatalogueFileSink::Pour(CatalogueFile& file) {
  std::string carried;
  const int failure = spill_.ReadBack([&](std::string_view block) {
    carried += block;
    const std::size_t end = carried.rfind(kCatalogueLineEnd);
    if (end == std::string::npos) return;
    file.AppendLine(std::string_view(carried).substr(0, end));
    carried.erase(0, end + kCatalogueLineEnd.size());
  });
  if (failure != 0) {
    failure_ = "cannot read a long archive's lines back: " + DescribeFileError(failure);
    return false;
  }
  // The lines end in a line end, which AppendLine gives them again.
  if (!gathered_.empty()) {
    file.AppendLine(std::string_view(gathered_).substr(0, gathered_.size() - 2));
  }
  return true;
}

bool CatalogueFileSink::OpenAndPour() {
  // A catalogue deleted or put in its place since is not written to.
  CatalogueFile& file = NewFile();
  if (!file.Open(HostFileSystem(), path_, failure_, identity_)) return false;
  if (Pour(file)) return true;
  file_.reset();  // what went in of the group comes out again
  return false;
}

bool CatalogueFileSink::Flush() {
  bool written = true;
  if (gathering_ == Gathering::kAside) {
    if (spill_.size() == 0 && gathered_.empty()) {
      account_.Written();  // archives without lines
      return true;
    }
    written = OpenAndPour();
  }
  gathering_ = Gathering::kAside;
  written = written && file_->Close(failure_);
  spill_.Clear();
  gathered_.clear();
  if (!written) {
    account_.NotWritten();
    return false;
  }
  identity_ = file_->identity();
  account_.Written();
  return true;
}

StandardOutputSink::StandardOutputSink(int descriptor) : descriptor_(descriptor) {
  // Past the file size limit a write would end the program by SIGXFSZ, with
  // the last line cut and nothing said: the write's EFBIG is reported
  // instead. A signal already ignored or handled is left as it is.
  struct sigaction current {};
  if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    ::signal(SIGXFSZ, SIG_IGN);
  }
}

void StandardOutputSink::AppendRecord(const CatalogRecord& record) {
  if (!failure_.empty()) return;
  AppendCatalogRecord(record, pending_);
  pending_ += "\r\n";
  account_.Line();
  if (pending_.size() >= kLongArchivePart) Flush();
}

bool StandardOutputSink::EndArchive() {
  if (!failure_.empty()) return false;
  account_.EndArchive();
  return pending_.size() < kBatchWriteGroup || Flush();
}

namespace {

// Cuts a regular file at `descriptor` back by the `written` bytes of a
// failed write, when they are the last bytes in it.
void CutBackPartialWrite(int descriptor, std::size_t written) {
  struct stat info {};
  if (written == 0 || ::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return;
  const off_t position = ::lseek(descriptor, 0, SEEK_CUR);
  if (position != info.st_size || static_cast<std::uint64_t>(position) < written) return;
  const off_t start = position - static_cast<off_t>(written);
  if (::ftruncate(descriptor, start) == 0) ::lseek(descriptor, start, SEEK_SET);
}

}  // namespace

bool StandardOutputSink::Flush() {
  if (!failure_.empty()) return false;
  if (pending_.empty()) {
    account_.Written();  // archives without lines
    return true;
  }
  std::size_t written = 0;
  if (const int failure = WriteAll(descriptor_, pending_, written); failure != 0) {
    CutBackPartialWrite(descriptor_, written);
    failure_ = DescribeFileError(failure);
    account_.NotWritten();
    pending_.clear();
    return false;
  }
  pending_.clear();
  account_.Written();
  return true;
}

}  // namespace mirnovet
