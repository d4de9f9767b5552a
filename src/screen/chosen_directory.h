// The directories that the stored paths were tested as: taken when a path
// is stored, and checked when it is used, so that a stored text that has
// come to lead elsewhere is never read in the chosen directory's place.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "screen/app.h"

namespace mirnovet {

class Drives;

// The directory `dosPath` names now ("A:" is A:'s root); nullopt when it
// names none.
std::optional<ChosenDirectory> IdentifyDirectory(const Drives& drives, std::string_view dosPath,
                                                 ChosenDirectory::By by);

// Why the stored `dosPath` may not be used: "" when it still names
// `chosen`, or when nothing was chosen or the drive holds another disk now;
// else that it no longer names the directory chosen in Setup (or the one
// the program started in), whether it now leads elsewhere or nowhere.
std::string DirectoryDrift(const Drives& drives, std::string_view dosPath,
                           const std::optional<ChosenDirectory>& chosen);

// Words of the refusal.
inline constexpr std::string_view kNoLongerChosenInSetup =
    "no longer names the directory chosen in Setup";
inline constexpr std::string_view kNoLongerStartDirectory =
    "no longer names the directory Mirnovet started in";

}  // namespace mirnovet
