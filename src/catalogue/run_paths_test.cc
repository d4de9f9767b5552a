#include "catalogue/run_paths.h"

#include <gtest/gtest.h>

#include <utility>

namespace mirnovet {
namespace {

TEST(RunPathsTest, CommandLinesReadAsTheUserWouldTypeThem) {
  const RunPaths paths = RunPaths::For({"A:", "C:\\CAT", "C:\\CAT", "CATALOG.TXT"});
  EXPECT_EQ(paths.DirectoryCommand(), "dir A:\\*.ARC>C:\\CAT\\temp0.$$$");
  EXPECT_EQ(paths.WideDirectoryCommand("*.ARC"), "dir A:\\*.ARC /w >C:\\CAT\\temp0.$$$");
  EXPECT_EQ(paths.WideDirectoryCommand("t*.arc"), "dir A:\\t*.arc /w >C:\\CAT\\temp0.$$$");
  EXPECT_EQ(paths.ArchiverCommand("TOOLS", "ARC"), "pkarc v A:\\TOOLS.ARC>C:\\CAT\\temp1.$$$");
  EXPECT_EQ(paths.ArchiverCommand("TOOLS", ""), "pkarc v A:\\TOOLS.>C:\\CAT\\temp1.$$$");
  EXPECT_EQ(paths.catalogue, "C:\\CAT\\CATALOG.TXT");
}

TEST(RunPathsTest, ARootSettingIsJoinedWithoutADoubleBackslash) {
  const RunPaths paths = RunPaths::For({"B:\\", "C:\\", "C:\\", "CATALOG.TXT"});
  EXPECT_EQ(paths.directoryListing, "C:\\temp0.$$$");
  EXPECT_EQ(paths.catalogue, "C:\\CATALOG.TXT");
  EXPECT_EQ(paths.DirectoryCommand(), "dir B:\\*.ARC>C:\\temp0.$$$");
}

TEST(RunPathsTest, ADirectoryIsNamedWithItsRootWhenItIsABareDrive) {
  const std::pair<const char*, const char*> cases[] = {
      {"A:", "A:\\"}, {"A:\\", "A:\\"}, {"A:\\ARCS", "A:\\ARCS"}, {"", ""}, {"AB", "AB"}};
  for (const auto& [setting, named] : cases) EXPECT_EQ(DirectoryDosName(setting), named) << setting;
}

}  // namespace
}  // namespace mirnovet
