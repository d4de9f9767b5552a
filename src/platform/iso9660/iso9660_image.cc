// ISO 9660 files are single extents of whole blocks, so a file's byte n is
// the image's byte extent * block size + n.
#include "platform/iso9660/iso9660_image.h"

#include <algorithm>

#include "platform/base/dos_stamp.h"
#include "platform/files/short_names.h"

namespace mirnovet {
namespace {

// More than any CD directory holds (2,000 entries take about 100 KiB); a
// larger size is damage, and reading it all would only cost memory.
constexpr std::uint64_t kMaxDirectoryBytes = 16 * 1024 * 1024;
constexpr std::string_view kPastTheEnd = "directory runs past the end of the image";
constexpr std::string_view kTooLarge = "directory too large";
constexpr std::string_view kUnreadable = "directory cannot be read";
constexpr std::string_view kSeveralExtents = "file in several extents";

// A file's extent, checked against the end of the image on every read.
class IsoFile : public ByteSource {
 public:
  IsoFile(ByteSource& image, std::uint64_t start, std::uint64_t size)
      : image_(image), start_(start), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    if (offset > size_ || buffer.size() > size_ - offset) return false;
    if (buffer.empty()) return true;
    const std::uint64_t at = start_ + offset;
    if (at > image_.Size() || buffer.size() > image_.Size() - at) return false;
    return image_.ReadAt(at, buffer);
  }

 private:
  ByteSource& image_;
  std::uint64_t start_;
  std::uint64_t size_;
};

// The records as the entries DOS showed: names that are no 8.3 name (an
// image of a higher interchange level) get the aliases of host names.
std::vector<ImageEntry> EntriesOf(const std::vector<IsoRecord>& records, std::string& problem) {
  std::vector<DirEntry> named;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const IsoRecord& record = records[i];
    if ((record.flags & kIsoAssociated) != 0) continue;
    if ((record.flags & kIsoMultiExtent) != 0 ||
        (i > 0 && (records[i - 1].flags & kIsoMultiExtent))) {
      // DOS read no file of more than one extent; say so rather than show
      // part of one.
      problem = kSeveralExtents;
      continue;
    }
    DirEntry entry;
    entry.hostName = IsoDosName(record.identifier);
    if (entry.hostName.empty()) continue;
    entry.mtime = static_cast<std::time_t>(i);  // the record's index, through the sort
    named.push_back(std::move(entry));
  }
  AssignShortNames(named);
  std::vector<ImageEntry> entries;
  entries.reserve(named.size());
  for (const DirEntry& name : named) {
    const IsoRecord& record = records[static_cast<std::size_t>(name.mtime)];
    ImageEntry entry;
    entry.shortBase = name.shortBase;
    entry.shortExt = name.shortExt;
    entry.isDirectory = (record.flags & kIsoDirectory) != 0;
    entry.attributes = static_cast<std::uint8_t>(
        kAttributeReadOnly | (entry.isDirectory ? kAttributeDirectory : 0) |
        ((record.flags & kIsoHidden) != 0 ? kAttributeHidden : 0));
    entry.size = entry.isDirectory ? 0 : record.size;
    entry.extentSize = record.size;
    const DosStamp stamp = DosStampFromIsoRecording(record.recorded);
    entry.dosDate = stamp.date;
    entry.dosTime = stamp.time;
    entry.node = record.extent;
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

std::unique_ptr<Iso9660Image> Iso9660Image::Open(std::unique_ptr<ByteSource>& source) {
  const std::optional<IsoVolume> volume = ReadNewestIsoVolume(*source);
  if (!volume) return nullptr;
  return std::unique_ptr<Iso9660Image>(new Iso9660Image(std::move(source), *volume));
}

ImageEntry Iso9660Image::Root() const {
  ImageEntry root;
  root.isDirectory = true;
  root.attributes = kAttributeDirectory | kAttributeReadOnly;
  root.node = volume_.rootExtent;
  root.extentSize = volume_.rootSize;
  return root;
}

ImageListing Iso9660Image::ReadListing(const ImageEntry& directory) {
  ImageListing listing;
  const std::uint64_t start = directory.node * volume_.blockSize;
  std::uint64_t size = directory.extentSize;
  if (size > kMaxDirectoryBytes) {
    size = kMaxDirectoryBytes;
    listing.problem = kTooLarge;
  }
  const std::uint64_t imageSize = source_->Size();
  const bool overlong = start >= imageSize || directory.extentSize > imageSize - start;
  if (start >= imageSize || size > imageSize - start) {
    size = start >= imageSize ? 0 : imageSize - start;
  }
  if (overlong) listing.problem = kPastTheEnd;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  if (!data.empty() && !source_->ReadAt(start, data)) {
    listing.problem = kUnreadable;
    return listing;
  }
  std::string recordProblem;
  const std::vector<IsoRecord> records =
      ParseIsoDirectory(data, volume_.blockSize, recordProblem, overlong);
  listing.entries = EntriesOf(records, recordProblem);
  if (listing.problem.empty()) listing.problem = recordProblem;
  return listing;
}

std::unique_ptr<ByteSource> Iso9660Image::OpenFile(const ImageEntry& file) {
  if (file.isDirectory) return nullptr;
  return std::make_unique<IsoFile>(*source_, file.node * volume_.blockSize, file.size);
}

}  // namespace mirnovet
