// The cataloguing run.
#include "catalogue/cataloguing_run.h"

namespace mirnovet {

void CatalogArchives(App& /*app*/) {}

}  // namespace mirnovet
