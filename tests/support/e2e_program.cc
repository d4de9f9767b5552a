// Starting the program in tmux and reading its main screen back.
#include "support/e2e_program.h"

#include <filesystem>

namespace mirnovet::testing {
namespace {

// Starts the program in a tmux session, composes the screen it is expected to open with, and reads
// the pane back for comparing and waiting. Each wait takes a new capture every time its condition
// is tried. Callers count rows and columns from 1 while the captured lines are indexed from 0, so
// row 3 is lines[2].
constexpr int kColumns = 80;

// Writes `text` into `line` from `column` (from 1), widening it with blanks.
void Place(std::string& line, int column, std::string_view text) {
  // Column 0 would wrap round to a huge offset. Offsets are bytes, so text before or under the
  // place must be ASCII for columns to match.
  const auto at = static_cast<std::size_t>(column - 1);
  // "MENU" at column 72 widens a 12-character line to 71 + 4 = 75.
  if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
  line.replace(at, text.size(), text);
}

}  // namespace

std::string Repeat(std::string_view glyph, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += glyph;
  return text;
}

TmuxOptions ProgramOptions(const std::string& binary, const std::string& workingDirectory,
                           std::vector<std::string> environment) {
  environment.insert(environment.begin(), "TZ=UTC");
  return {.command = {binary},
          .environment = std::move(environment),
          .workingDirectory = workingDirectory};
}

std::string DosPathOnC(const std::string& hostDirectory) {
  std::string path = "C:";
  // canonical resolves symbolic links and throws when the directory does not exist.
  for (const auto& part : std::filesystem::canonical(hostDirectory).relative_path()) {
    path += "\\" + part.string();
  }
  // The host root has no parts, and "C:" without a backslash would not name the root directory.
  return path == "C:" ? "C:\\" : path;
}

std::vector<std::string> StartScreen(const std::string& catalogPath) {
  std::vector<std::string> rows(9);
  Place(rows[0], 1, "MIRNOVET 2.0");
  Place(rows[0], 72, "MENU");
  rows[1] = Repeat("─", kColumns);
  rows[2] = "Setup  Directory  Go  Quit";
  rows[3] = "Change configuration";
  rows[4] = Repeat("═", kColumns);
  Place(rows[5], 2, "Configuration:");
  Place(rows[5], 32, "Catalog filespec:");
  Place(rows[6], 4, "Archive files:");
  Place(rows[6], 19, "A:");
  Place(rows[6], 34, "CATALOG.TXT");
  Place(rows[7], 4, "Catalog file:");
  Place(rows[7], 18, catalogPath);
  Place(rows[8], 4, "Temporary files:");
  Place(rows[8], 21, catalogPath);
  return rows;
}

std::string PaneRow(TmuxSession& tmux, int row) {
  const std::vector<std::string> lines = tmux.CaptureLines();
  const auto index = static_cast<std::size_t>(row - 1);
  // Blank rows at the pane's end are missing from the capture, so a row beyond it reads as empty.
  return index < lines.size() ? lines[index] : std::string();
}

bool WaitForRow(TmuxSession& tmux, int row, std::string_view text,
                std::chrono::milliseconds timeout) {
  return tmux.WaitUntil([&] { return PaneRow(tmux, row) == text; }, timeout);
}

bool WaitForMenu(TmuxSession& tmux, std::string_view names, std::string_view description,
                 std::chrono::milliseconds timeout) {
  return tmux.WaitUntil(
      [&] {
        // Both rows come from one capture, so a match cannot mix two screens.
        const std::vector<std::string> lines = tmux.CaptureLines();
        return lines.size() >= 4 && lines[2] == names && lines[3] == description;
      },
      timeout);
}

PaneGrid CaptureGrid(TmuxSession& tmux) {
  return PaneGrid::Parse(tmux.CaptureWithAttributes());
}

std::optional<int> QuitProgram(TmuxSession& tmux) {
  tmux.SendKeys({"Q"});
  // Y is sent after the confirmation shows; sent earlier, it could reach the main menu instead.
  if (!WaitForRow(tmux, 3, "No  Yes")) return std::nullopt;
  tmux.SendKeys({"Y"});
  return tmux.WaitForExit();
}

}  // namespace mirnovet::testing
