/*
 * Compares the paths and command lines that RunPaths builds with whole literal strings, so one
 * space or backslash too many fails. The tests work on strings alone and need no drives or files.
 * Most of them vary how a directory setting ends, as a bare drive, a root or a subdirectory,
 * because that decides whether a backslash is added.
 */
#include "catalogue/run_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace mirnovet {
namespace {

TEST(RunPathsTest, CommandLinesReadAsTheUserWouldTypeThem) {
  const RunPaths paths = RunPaths::For({"A:", "C:\\CAT", "C:\\CAT", "CATALOG.TXT"});
  EXPECT_EQ(paths.DirectoryCommand(), "dir A:\\*.ARC>C:\\CAT\\temp0.$$$");
  EXPECT_EQ(paths.WideDirectoryCommand("*.ARC"), "dir A:\\*.ARC /w >C:\\CAT\\temp0.$$$");
  EXPECT_EQ(paths.WideDirectoryCommand("t*.arc"), "dir A:\\t*.arc /w >C:\\CAT\\temp0.$$$");
  EXPECT_EQ(paths.ArchiverCommand("TOOLS", "ARC"), "pkarc v A:\\TOOLS.ARC>C:\\CAT\\temp1.$$$");
  // The dot stays when the extension is empty, so the archiver is given "TOOLS." and not "TOOLS".
  EXPECT_EQ(paths.ArchiverCommand("TOOLS", ""), "pkarc v A:\\TOOLS.>C:\\CAT\\temp1.$$$");
  EXPECT_EQ(paths.catalogue, "C:\\CAT\\CATALOG.TXT");
}

// One buffer serves a run: a shorter line after a longer one leaves nothing
// of it behind, and the archive's path is the part the line names.
TEST(RunPathsTest, AnArchiverCommandBuiltIntoAKeptBufferIsTheSameLine) {
  const RunPaths paths = RunPaths::For({"A:\\DISKS\\", "C:\\CAT", "C:\\CAT", "CATALOG.TXT"});
  std::string command;
  for (const auto& [name, extension] : {std::pair{"LONGNAME", "ARC"}, std::pair{"T", ""}}) {
    const std::string_view archive = paths.ArchiverCommand(name, extension, command);
    EXPECT_EQ(command, paths.ArchiverCommand(name, extension));
    // The setting ends in a backslash and this directory does not, yet both must give
    // A:\DISKS\LONGNAME.ARC.
    EXPECT_EQ(archive, JoinDosPath("A:\\DISKS", std::string(name) + "." + extension));
  }
}

TEST(RunPathsTest, ARootSettingIsJoinedWithoutADoubleBackslash) {
  const RunPaths paths = RunPaths::For({"B:\\", "C:\\", "C:\\", "CATALOG.TXT"});
  EXPECT_EQ(paths.directoryListing, "C:\\temp0.$$$");
  EXPECT_EQ(paths.catalogue, "C:\\CATALOG.TXT");
  EXPECT_EQ(paths.DirectoryCommand(), "dir B:\\*.ARC>C:\\temp0.$$$");
}

TEST(RunPathsTest, ADirectoryIsNamedWithItsRootWhenItIsABareDrive) {
  // "AB" has a drive's length but no colon, so it stays as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"A:", "A:\\"}, {"A:\\", "A:\\"}, {"A:\\ARCS", "A:\\ARCS"}, {"", ""}, {"AB", "AB"}};
  for (const auto& [setting, named] : cases) EXPECT_EQ(DirectoryDosName(setting), named) << setting;
}

}  // namespace
}  // namespace mirnovet
