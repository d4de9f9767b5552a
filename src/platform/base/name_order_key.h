// A name's first bytes as one number that orders as the name does, for
// sorting many names: two numbers compare far faster than two strings.
#pragma once

#include <cstdint>
#include <string_view>

namespace mirnovet {

// The first eight bytes of `name`, the first the most significant, a
// shorter name padded with zeros. Names that differ in these bytes order
// as their keys do (a zero pads only where the shorter name has ended, and
// a name is less than any it begins); names with equal keys must still be
// compared in full.
std::uint64_t NameOrderKey(std::string_view name);

}  // namespace mirnovet
