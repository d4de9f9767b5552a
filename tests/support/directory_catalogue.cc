// One headless run over a mapped directory, then Quit.
#include "support/directory_catalogue.h"

#include "catalogue/cataloguing_run.h"
#include "support/temp_tree.h"
#include "support/test_app.h"

namespace mirnovet::testing {

std::string CatalogueFromDirectory(const std::string& dir, const std::string& label) {
  // Declared before the app, so it is destroyed after it and drive C: stays mapped to a live
  // directory throughout.
  const TempTree catalogue;
  BasicTestApp<HeadlessTerminal> t;
  t.drives.Map('A', dir);
  t.drives.SetLabel('A', label);
  t.drives.Map('C', catalogue.path());
  t.app.settings = {"A:", "C:", "C:", "CATALOG.TXT"};
  // The key is queued before the run starts, since the call does not return to let a test type.
  t.terminal.Type("Q");
  CatalogArchives(t.app);
  return catalogue.Exists("CATALOG.TXT") ? catalogue.ReadFile("CATALOG.TXT") : "";
}

}  // namespace mirnovet::testing
