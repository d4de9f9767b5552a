// A member's catalogue fields made from the member itself, for a walk that
// is handed an archive's members rather than its listing's lines.
#pragma once

#include <array>

#include "catalogue/catalogue_line.h"
#include "platform/archive_members/archive_member.h"
#include "platform/archives/arc_listing_format.h"

namespace mirnovet {

class MemberRecordMaker {
 public:
  // Sets the member's fields of `record` (name, the three size and savings
  // fields, date, time) to what reading its listing line would give, byte
  // for byte: the line is laid out by the listing's own formatter and its
  // columns taken by the listing's own parser. The fields view this maker
  // and are valid until its next call.
  void Fill(const ArchiveMember& member, CatalogRecord& record);

 private:
  std::array<char, kLongestMemberLine> line_;
};

}  // namespace mirnovet
