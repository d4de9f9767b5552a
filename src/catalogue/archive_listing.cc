// The archive directory listing.
#include "catalogue/archive_listing.h"

namespace mirnovet {

void ListArchives(App& /*app*/) {}

}  // namespace mirnovet
