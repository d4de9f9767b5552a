// The Setup menu.
#include "config/setup_menu.h"

namespace mirnovet {

void SetupMenu(App& /*app*/) {}

}  // namespace mirnovet
