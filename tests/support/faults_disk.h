// The disk of the fault tests, on real files or in memory alike: archives
// DISK01.ARC, DISK02.ARC, ... of members F01_0001.TXT, ... of three bytes
// each, on a drive labelled FAULTS; and one run answered by a single key.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/cataloguing_run.h"
#include "platform/drives/drives.h"
#include "screen/app.h"
#include "support/arc_bytes.h"
#include "support/crlf_lines.h"
#include "support/grid_text.h"
#include "support/hooked_interpreter.h"
#include "support/recording_terminal.h"

namespace mirnovet::testing {

// Lines another run left in the catalogue, which no fault may touch.
inline const std::string kOldLines =
    "OLD.TXT     , OLD, OLDDISK, 1\r\nOLD2.TXT    , OLD, OLDDISK, 2\r\n";

// The file name of the disk's `number`-th archive (from 1).
inline std::string FaultsArchiveName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "DISK%02d.ARC", number);
  return name;
}

// The bytes of the `number`-th archive, of `members` members.
inline std::string FaultsArchive(int number, int members) {
  Bytes bytes;
  for (int m = 1; m <= members; ++m) {
    char name[32];
    std::snprintf(name, sizeof name, "F%02d_%04d.TXT", number, m);
    Append(bytes, Member(name, 3));
  }
  Append(bytes, EndMarker());
  return std::string(bytes.begin(), bytes.end());
}

// Every line ends in CR LF and none is torn; gives the number of lines.
inline std::size_t WholeLines(const std::string& catalogue) {
  const std::vector<std::string> lines = CrLfLines(catalogue);
  for (const std::string& line : lines) {
    if (line.starts_with("OLD")) continue;
    // 12 + 6 (DISKnn) + 6 (FAULTS) + 9 + 7 + 4 + 8 + 8, and 7 separators
    EXPECT_EQ(line.size(), 74u) << line;
    EXPECT_TRUE(line.starts_with("F")) << line;
  }
  return lines.size();
}

struct OneKeyRunResult {
  std::string message;  // row 3 when the run waited for a key after a failure
  bool ended = false;   // CatalogArchives returned with every key used
  std::string window;   // the run window's rows 7-23 as that key was read
};

// One run with `settings` over `drives`, whose A: is labelled `label` here;
// `failing` says whether it should stop at a failure (then a key answers
// the message) or reach the closing menu (then "Q" quits it).
inline OneKeyRunResult RunAnsweringOneKey(
    Drives& drives, const Settings& settings, bool failing,
    const std::function<void(int)>& beforeArchive = [](int) {},
    const std::string& label = "FAULTS") {
  RecordingTerminal terminal;
  TextScreen screen(terminal);
  drives.SetLabel('A', label);
  HookedInterpreter interpreter(drives, screen);
  interpreter.beforeArchive = beforeArchive;
  App app(screen, drives, interpreter);
  app.settings = settings;
  terminal.Type(failing ? " " : "Q");
  OneKeyRunResult result;
  try {
    CatalogArchives(app);
    result.ended = terminal.KeysLeft() == 0;
  } catch (const KeyScriptExhausted&) {
    return result;
  }
  if (!terminal.screensAtKeys().empty()) {
    const CellGrid& atKey = terminal.screensAtKeys().front();
    const std::string row = RowText(atKey, 3);
    if (failing) result.message = row.substr(0, row.find_last_not_of(' ') + 1);
    for (int r = 7; r <= 23; ++r) result.window += RowText(atKey, r, 56, 78) + "\n";
  }
  return result;
}

}  // namespace mirnovet::testing
