// The real program in tmux for end-to-end tests: how it is started, the
// screen it starts with, and the small waits that the tests share.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/pane_grid.h"
#include "support/tmux_session.h"

namespace mirnovet::testing {

#ifdef MIRNOVET_BINARY
inline constexpr const char* kMirnovetBinary = MIRNOVET_BINARY;
#endif

inline constexpr const char* kSizeNotice =
    "Mirnovet needs a terminal of at least 80 x 25 characters";

// Options that run `binary` in `workingDirectory` with the extra
// "NAME=value" entries (TZ=UTC always).
TmuxOptions ProgramOptions(const std::string& binary, const std::string& workingDirectory,
                           std::vector<std::string> environment = {});

// The DOS path of a host directory on drive C: (the host root): /tmp/x
// gives C:\tmp\x and / gives C:\ .
std::string DosPathOnC(const std::string& hostDirectory);

// `glyph` (one character, UTF-8) `count` times: the rules and frames.
std::string Repeat(std::string_view glyph, int count);

// The screen right after start-up with the given default catalogue path:
// 25 rows, each without trailing blanks, as TmuxSession::CaptureLines reads
// them (blank rows at the end dropped).
std::vector<std::string> StartScreen(const std::string& catalogPath);

// Row `row` (from 1) of the pane, without trailing blanks.
std::string PaneRow(TmuxSession& tmux, int row);
// Waits until row `row` of the pane reads `text` exactly.
bool WaitForRow(TmuxSession& tmux, int row, std::string_view text,
                std::chrono::milliseconds timeout = kDefaultWait);
// Waits until rows 3 and 4 show a menu: its names and the description of
// its selected item.
bool WaitForMenu(TmuxSession& tmux, std::string_view names, std::string_view description,
                 std::chrono::milliseconds timeout = kDefaultWait);
PaneGrid CaptureGrid(TmuxSession& tmux);

// The main menu's Q, then Y in the confirmation: the exit status, nothing
// when the program did not end.
std::optional<int> QuitProgram(TmuxSession& tmux);

}  // namespace mirnovet::testing
