// The format of an archive, told by its content.
#include "platform/archives/archive_content.h"

#include <array>

#include "platform/other_archives/arj_reader.h"
#include "platform/other_archives/lzh_reader.h"
#include "platform/other_archives/zip_reader.h"
#include "platform/other_archives/zoo_reader.h"

namespace mirnovet {

ArchiveContent IdentifyArchive(ByteSource& source) {
  if (source.Size() == 0) return ArchiveContent::kEmpty;
  if (LooksLikeLzh(source)) return ArchiveContent::kLzh;
  std::array<std::uint8_t, 1> first{};
  // One byte settles ARC, so a file that starts with 0x1A and is not LZH never reaches the checks
  // below. A failed read is not reported here; it only leaves the choice to those checks.
  if (source.ReadAt(0, first) && first[0] == 0x1A) return ArchiveContent::kArc;
  if (LooksLikeArj(source)) return ArchiveContent::kArj;
  if (LooksLikeZoo(source)) return ArchiveContent::kZoo;
  if (LooksLikeZip(source)) return ArchiveContent::kZip;
  return ArchiveContent::kUnknown;
}

}  // namespace mirnovet
