// A catalogue line kept as little as its member's row leaves to tell: the
// line a member gave is rebuilt from the member's name, sizes and stamp,
// the archive's part of it (its name and the label, the same on each of
// its lines) and the few columns between the sizes and the date; a line
// that is not so made is kept whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "collection/collection_records.h"

namespace mirnovet {

// What a member's line is rebuilt from, besides the member's row.
struct LineParts {
  std::string middle;  // ", ARCHIVE, LABEL, ": the archive's part
  std::string gap;     // the columns between the packed size and the date
};

// The parts of `line` when it is the line `member` gives, with `middle`
// the archive's part when known ("" to take it from this line); nullopt
// when the line is not so made and must be kept whole.
std::optional<LineParts> SplitLine(std::string_view line, std::string_view shortName,
                                   std::uint64_t originalSize, std::uint64_t packedSize,
                                   std::int64_t dosStamp, std::string_view middle);

// The columns between the sizes as a lister most often writes them: the
// percentage saved, rounded, in four columns ("  33"); "" for an empty
// member, whose percentage is the lister's own.
std::string SavedPercent(std::uint64_t originalSize, std::uint64_t packedSize);

// The line SplitLine took apart, rebuilt byte for byte.
std::string RebuiltLine(std::string_view shortName, std::uint64_t originalSize,
                        std::uint64_t packedSize, std::int64_t dosStamp, const LineParts& parts);

}  // namespace mirnovet
