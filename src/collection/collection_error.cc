// The text of the collection database's failures.
#include "collection/collection_error.h"

#include <cstring>

namespace mirnovet {

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators points out a new
// code without text. The return after it serves a value outside the enumeration.
const char* BaseText(CollectionError code) {
  switch (code) {
    case CollectionError::kNone:
      return "no error";
    case CollectionError::kNotADatabase:
      return "not a database";
    case CollectionError::kNotOurs:
      return "a database of another program, not a collection";
    case CollectionError::kCorrupt:
      return "the database is damaged";
    case CollectionError::kNewerSchema:
      return "written by a newer version of mirnovet";
    case CollectionError::kReadOnly:
      return "the database cannot be written";
    case CollectionError::kDiskFull:
      return "the disk is full";
    case CollectionError::kSymbolicLink:
      return "a symbolic link, not followed";
    case CollectionError::kNotARegularFile:
      return "not a regular file";
    case CollectionError::kHardLinked:
      return "the file has other names (hard links)";
    case CollectionError::kOtherUsersFile:
      return "another user's file in a shared directory";
    case CollectionError::kCannotOpen:
      return "cannot open";
    case CollectionError::kInputError:
      return "a value the database cannot take";
    case CollectionError::kFailed:
      return "the database failed";
  }
  return "the database failed";
}

}  // namespace

// Adds at most one explanation to the base text: the system's error wins over the engine's words,
// and a newer schema never shows the latter. For example, kCannotOpen with ENOENT gives "cannot
// open: No such file or directory".
std::string DescribeCollectionFailure(const CollectionFailure& failure) {
  std::string text = BaseText(failure.code);
  if (failure.systemError != 0) {
    text += ": ";
    text += std::strerror(failure.systemError);
  } else if (!failure.detail.empty() && failure.code != CollectionError::kNewerSchema) {
    // The engine's words may run over lines (an integrity check's list):
    // the message stays one line, its first problem enough to name.
    const std::string detail = failure.detail.substr(0, failure.detail.find('\n'));
    // Without a newline, find gives npos and substr keeps the whole text, so `more` is false. For
    // kCorrupt, "a\nb" becomes "the database is damaged (a ...)".
    const bool more = detail.size() < failure.detail.size();
    text += " (" + detail + (more ? " ..." : "") + ")";
  }
  return text;
}

}  // namespace mirnovet
