// libFuzzer target: opens arbitrary bytes as a disk image in memory (any
// container of one too: gzip, ZIP, ImageDisk, Teledisk, dynamic VHD, raw CD
// sectors, Nero; and a CUE sheet's text), lists
// its directories a few levels deep and walks every file as an ARC archive;
// aborts if an entry breaks the 8.3 form or a file reads past its size.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "platform/archives/arc_reader.h"
#include "platform/cd_dumps/cue_sheet.h"
#include "platform/drives/open_disk_image.h"

namespace {

constexpr int kMaxDepth = 3;
constexpr std::size_t kMaxFilesWalked = 64;

class CountingSink : public mirnovet::ArchiveMemberSink {
 public:
  void OnMember(const mirnovet::ArchiveMember&) override { ++members_; }

 private:
  std::uint64_t members_ = 0;
};

void CheckEntry(const mirnovet::ImageEntry& entry) {
  if (entry.shortBase.empty() || entry.shortBase.size() > 8 || entry.shortExt.size() > 3) {
    std::abort();
  }
  if (entry.isDirectory && entry.size != 0) std::abort();
}

void Visit(mirnovet::DiskImage& image, const mirnovet::ImageEntry& directory, int depth,
           std::size_t& walked) {
  const mirnovet::ImageListing& listing = image.ListDirectory(directory);
  // A second look must come from the kept listing, unchanged.
  if (&image.ListDirectory(directory) != &listing) std::abort();
  for (const mirnovet::ImageEntry& entry : listing.entries) {
    CheckEntry(entry);
    if (entry.isDirectory) {
      if (depth < kMaxDepth) Visit(image, entry, depth + 1, walked);
      continue;
    }
    if (walked++ >= kMaxFilesWalked) continue;
    std::unique_ptr<mirnovet::ByteSource> file = image.OpenFile(entry);
    if (!file) continue;
    if (file->Size() != entry.size) std::abort();
    CountingSink sink;
    mirnovet::WalkArc(*file, sink);
    std::uint8_t byte = 0;
    if (file->ReadAt(file->Size(), std::span(&byte, 1))) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The image is read as it goes, so its bytes must outlive it.
  const std::vector<std::uint8_t> bytes(data, data + size);
  // A CUE sheet names its BIN by path, so only its text is read here.
  mirnovet::MemoryByteSource text(bytes);
  if (const auto sheet = mirnovet::ReadCueSheet(text)) {
    std::string problem;
    mirnovet::ParseCueSheet(*sheet, problem);
  }
  mirnovet::DiskImageOpening opening =
      mirnovet::OpenDiskImage(std::make_unique<mirnovet::MemoryByteSource>(bytes));
  if (!opening.image) return 0;
  mirnovet::DiskImage& image = *opening.image;
  if (const auto label = image.Label(); label && label->size() > 11) std::abort();
  image.BytesFree();
  std::size_t walked = 0;
  Visit(image, image.Root(), 0, walked);
  return 0;
}
