// The catalogue file is opened for a group of whole archives and closed
// with their one write; standard output takes the same groups.
#include "batch/batch_output.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

#include "platform/files/host_file_system.h"
#include "platform/process/write_all.h"

namespace mirnovet {
namespace {

// A long archive's lines on standard output go out in parts of this size.
constexpr std::size_t kLongArchivePart = CatalogueFile::kWriteChunk;

// The length of a record's line with its line end.
std::size_t RecordBytes(const CatalogRecord& record) {
  constexpr std::size_t kSeparatorsAndLineEnd = 7 * 2 + 2;
  return record.fileName.size() + record.archiveName.size() + record.volumeLabel.size() +
         record.columns13to21.size() + record.columns34to40.size() + record.columns44to47.size() +
         record.date.size() + record.time.size() + kSeparatorsAndLineEnd;
}

std::string AbsolutePath(const std::string& path) {
  std::error_code failure;
  const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
  return failure ? path : absolute.lexically_normal().string();
}

}  // namespace

CatalogueFileSink::CatalogueFileSink(std::string hostPath, InterruptedWrite interruptedWrite)
    : path_(AbsolutePath(hostPath)), file_(interruptedWrite) {}

bool CatalogueFileSink::Start(std::string& error) {
  if (!MendCatalogueEnd(HostFileSystem(), path_, error)) return false;
  if (!file_.Open(HostFileSystem(), path_, error)) return false;
  if (!file_.Close(error)) return false;
  identity_ = file_.identity();
  return true;
}

void CatalogueFileSink::AppendRecord(const CatalogRecord& record) {
  if (!failure_.empty()) return;
  if (!file_.IsOpen()) {
    // A catalogue deleted or put in its place since is not written to.
    if (!file_.Open(HostFileSystem(), path_, failure_, identity_)) {
      stoppedAt_ = record.archiveName;
      return;
    }
    gathered_ = 0;
  }
  file_.AppendRecord(record);
  count_.Line(record);
  gathered_ += RecordBytes(record);
}

bool CatalogueFileSink::EndArchive() {
  if (!failure_.empty()) return false;
  count_.ArchiveEnd();
  return gathered_ < kBatchWriteGroup || Flush();
}

bool CatalogueFileSink::EndDisk() {
  return failure_.empty() && Flush();
}

bool CatalogueFileSink::Flush() {
  if (!file_.IsOpen()) {
    if (failure_.empty()) count_.AllLanded();
    return failure_.empty();
  }
  if (!file_.Close(failure_)) {
    stoppedAt_ = count_.firstGathered();
    return false;
  }
  count_.AllLanded();
  identity_ = file_.identity();
  gathered_ = 0;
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
  count_.Line(record);
  if (pending_.size() >= kLongArchivePart) Flush();
}

bool StandardOutputSink::EndArchive() {
  if (!failure_.empty()) return false;
  count_.ArchiveEnd();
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
    count_.AllLanded();
    return true;
  }
  std::size_t written = 0;
  if (const int failure = WriteAll(descriptor_, pending_, written); failure != 0) {
    CutBackPartialWrite(descriptor_, written);
    failure_ = DescribeFileError(failure);
    stoppedAt_ = count_.firstGathered();
    pending_.clear();
    return false;
  }
  count_.AllLanded();
  pending_.clear();
  return true;
}

}  // namespace mirnovet
