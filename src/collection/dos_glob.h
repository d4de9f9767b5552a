// Names matched against a pattern as DOS matched them: "*" any run of
// characters, "?" one character, letters alike in either case (ASCII).
#pragma once

#include <string_view>

namespace mirnovet {

// Whether `name` (bytes) matches `pattern`. "*" matches any run of bytes,
// none included; "?" exactly one; an ASCII letter its other case too. A
// pattern that ends in ".*" also matches a name without any dot, as
// "README.*" found README on DOS.
bool DosGlobMatches(std::string_view pattern, std::string_view name);

// The last component of a stored path ("DOCS/READ.ME" gives "READ.ME"),
// "/" and "\" both separating.
std::string_view LastComponent(std::string_view path);

}  // namespace mirnovet
