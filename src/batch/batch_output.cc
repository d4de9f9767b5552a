// The catalogue file is opened for a group of whole archives and closed
// with their one write; standard output takes the same groups.
#include "batch/batch_output.h"

#include <filesystem>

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
    if (!file_.Open(HostFileSystem(), path_, failure_, identity_)) return;
    gathered_ = 0;
  }
  file_.AppendRecord(record);
  gathered_ += CatalogueLineBytes(record);
}

bool CatalogueFileSink::EndArchive() {
  if (!failure_.empty()) return false;
  return gathered_ < kBatchWriteGroup || Flush();
}

bool CatalogueFileSink::EndDisk() {
  return failure_.empty() && Flush();
}

bool CatalogueFileSink::Flush() {
  if (!file_.IsOpen()) return true;
  if (!file_.Close(failure_)) return false;
  identity_ = file_.identity();
  gathered_ = 0;
  return true;
}

void StandardOutputSink::AppendRecord(const CatalogRecord& record) {
  AppendCatalogRecord(record, pending_);
  pending_ += "\r\n";
  if (pending_.size() >= kLongArchivePart) Flush();
}

bool StandardOutputSink::EndArchive() {
  return failure_.empty() && (pending_.size() < kBatchWriteGroup || Flush());
}

bool StandardOutputSink::Flush() {
  if (!failure_.empty()) return false;
  if (pending_.empty()) return true;
  if (const int failure = WriteAll(descriptor_, pending_); failure != 0) {
    failure_ = DescribeFileError(failure);
    return false;
  }
  pending_.clear();
  return true;
}

}  // namespace mirnovet
