// What a cataloguing run gives over a host directory as drive A:, under a
// volume label: the lines that the same files on any kind of disk must give.
#pragma once

#include <string>

namespace mirnovet::testing {

// The catalogue of one run over `dir` labelled `label` (headless, archive
// path A:, catalogue and temporary files elsewhere).
std::string CatalogueFromDirectory(const std::string& dir, const std::string& label);

}  // namespace mirnovet::testing
