// How a listing or a run reports a file it cannot use: one line on the
// prompt rows that names the file and the reason, and a key to go on.
#pragma once

#include <string>
#include <string_view>

#include "screen/app.h"

namespace mirnovet {

// The reason given for a path or pattern whose command line was refused.
inline constexpr std::string_view kNoRedirectionInPaths = "a path may not hold >, < or |";

// "Cannot use FILE: reason", fitted to one screen row: a path too long for
// it keeps its drive and as many of its last names as fit, the directories
// left out written as "...". When no such form fits one row, the longest
// form that the error screen shows whole on its two rows (error_rows.h);
// failing that, the path keeps its end after "..." and the reason stays
// whole (a reason too long for the row itself loses its last words, never
// part of one).
std::string FileFailureMessage(std::string_view dosPath, std::string_view reason);

// Sounds the error tone, shows ERROR and the message on row 3 (going on on
// row 4 when longer) and "Press any key to continue..." on row 4, waits for
// a key and clears both rows.
void ReportFileFailure(App& app, std::string_view dosPath, std::string_view reason);

}  // namespace mirnovet
