// The answers to the collection's questions as the terminal and scripts
// read them: text lines of tab-separated fields, or JSON, one object a
// line.
//
// Text (a tab between fields; a disk of several volumes is "PATH k/N";
// control bytes in names shown as \xHH so that a line stays one line):
//   find:  DISK  ARCHIVE  NAME  SIZE  YYYY-MM-DD HH:MM:SS  CRC
//   dups:  a line "N copies of SIZE bytes, CRC X: WASTE bytes wasted", then
//          one line per copy, opened by a tab: DISK  ARCHIVE  NAME
//   disks: DISK  FORM  LABEL  READ_AT  whole | read again  ARCHIVES  MEMBERS  PROBLEMS
// JSON: the same fields by name, a duplicate group with its "copies".
#pragma once

#include <string>
#include <vector>

#include "collection/collection_questions.h"

namespace mirnovet {

enum class AnswerForm : std::uint8_t { kText, kJson };

// Each gives the whole answer, every line ended by "\n".
std::string FormatFound(const std::vector<MemberPlace>& found, AnswerForm form);
std::string FormatDuplicates(const std::vector<DuplicateGroup>& groups, AnswerForm form);
std::string FormatDisks(const std::vector<DiskStatus>& disks, AnswerForm form);

}  // namespace mirnovet
