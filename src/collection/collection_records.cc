// The ISO 8601 form of a stored DOS stamp.
#include "collection/collection_records.h"

#include <cstdio>

namespace mirnovet {

std::string DosStampIso(DosStamp stamp) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", 1980 + (stamp.date >> 9),
                (stamp.date >> 5) & 0x0F, stamp.date & 0x1F, stamp.time >> 11,
                (stamp.time >> 5) & 0x3F, (stamp.time & 0x1F) * 2);
  return text;
}

}  // namespace mirnovet
