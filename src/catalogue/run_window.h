// The cataloguing run's window on the right of the screen: its progress
// lines, the messages of the commands run from it, and the clearing of its
// area when the run is over.
#pragma once

#include <string_view>

#include "console/text_screen.h"

namespace mirnovet {

enum class LineEnd { kNone, kBreak };

// Draws the window, blank inside, over whatever stood there, with the name
// of the disk in the drive as its title ("" for none), cut to fit the frame.
void DrawRunWindow(TextScreen& screen, std::string_view diskName = {});

// Moves the cursor to row 22, column 56, where progress texts and the
// commands' messages are written.
void LocateProgressRow(TextScreen& screen);
bool AtProgressRow(const TextScreen& screen);

// ProgressLine: writes `text` at the progress row, with a line break or
// without, and scrolls the inside up one line, so that the newest text
// stands on row 21.
void ProgressLine(TextScreen& screen, std::string_view text, LineEnd end);
// A message of the run's own that may be longer than the window is wide
// (23 columns): broken at blanks onto two progress lines at most, never
// cut inside a word nor run over the frame.
void ProgressMessage(TextScreen& screen, std::string_view text);

// After a command that was run with the cursor on the progress row: what
// it printed there, which may have run past the frame to column 80 and on
// to the rows below, is taken off the screen and shown again as the
// window's own progress lines, wrapped at blanks. The frame is whole
// afterwards.
void KeepMessageInWindow(TextScreen& screen);

// Blanks the window with its frame, and what a command's message may have
// run on to: past its right edge to column 80, and the rows below it to the
// left, which the main screen does not use.
void ClearRunWindowArea(TextScreen& screen);

}  // namespace mirnovet
