// A stored member name (a path, perhaps long, perhaps in lower case) as the
// 8.3 name that DOS's extractor of the format gave the file it wrote.
#pragma once

#include <cstddef>
#include <string_view>

namespace mirnovet {

// Writes the name of the last component of `storedPath` into `out` and
// gives its length. Components are separated by '/' and '\\' (and by
// 0xFF too when `ffSeparates`, as LHa for Unix stores them). As DOS
// made a file of a name it was handed: the name splits at its first dot;
// the part before it is cut to 8 characters and the part after it, up to a
// second dot, to 3; letters a-z become upper case; a character DOS does not
// take in a name (a blank, " * + , : ; < = > ? [ ] |) becomes '_', and so
// does an empty base name (".profile" is _.PRO). Other bytes (code page 437)
// stay as they are. A name in UTF-8 (as later systems stored it) is cut
// only between characters, never inside one. An empty last component gives
// an empty name.
std::size_t DosMemberName(std::string_view storedPath, char (&out)[12], bool ffSeparates = false);

}  // namespace mirnovet
