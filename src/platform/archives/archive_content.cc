// The format of an archive, told by its content through the table's bids.
#include "platform/archives/archive_content.h"

namespace mirnovet {

std::optional<ArchiveFormat> IdentifyArchive(ByteSource& source) {
  if (source.Size() == 0) return std::nullopt;
  const std::span<const ArchiveFormatRow> table = ArchiveFormatTable();
  // The rows are few: each pass finds the next bid in order.
  unsigned tried = 0;
  for (;;) {
    const ArchiveFormatRow* next = nullptr;
    for (const ArchiveFormatRow& row : table) {
      if (row.bid != nullptr && row.bidOrder > tried &&
          (next == nullptr || row.bidOrder < next->bidOrder)) {
        next = &row;
      }
    }
    if (next == nullptr) return std::nullopt;
    if (next->bid(source)) return next->format;
    tried = next->bidOrder;
  }
}

}  // namespace mirnovet
