// The member's listing line laid out in place and read as the walk reads
// a listing's lines, so that no field can differ from the listing's.
#include "catalogue/member_record.h"

#include <string_view>

#include "catalogue/listing_parser.h"

namespace mirnovet {

void MemberRecordMaker::Fill(const ArchiveMember& member, CatalogRecord& record) {
  const std::size_t length = FormatMemberLine(member, line_);
  const ArchiveEntry entry = ParseEntryLine(std::string_view(line_.data(), length));
  record.fileName = entry.fileName;
  record.columns13to21 = entry.columns13to21;
  record.columns34to40 = entry.columns34to40;
  record.columns44to47 = entry.columns44to47;
  record.date = entry.date;
  record.time = entry.time;
}

}  // namespace mirnovet
