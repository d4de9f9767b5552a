// A stand-in for the ARC lister until the real one is linked in; weak, so
// the real WriteArcListing takes its place.
#include "platform/arc_lister.h"

namespace mirnovet {

__attribute__((weak)) void WriteArcListing(const std::string& hostPath, std::string_view shownName,
                                           std::string& out) {
  out.append("Archive:  ").append(shownName).append("\r\n");
  if (hostPath.empty()) out.append("The archive cannot be found\r\n");
}

}  // namespace mirnovet
