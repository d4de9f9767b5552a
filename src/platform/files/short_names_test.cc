/*
 * Checks which names count as 8.3 names, how aliases are handed out, and how a directory becomes a
 * listing. The alias tests share a helper that turns bare host names into a map from host name to
 * short name, so the order of the entries plays no part in their comparisons. The directory tests
 * read real files and links through the host file system, and a second helper flattens a listing
 * to text so that two can be compared. The last test fills a listing by hand to leave its shared
 * names midway.
 */
#include "platform/files/short_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/host_file_system.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

TEST(ShortNamesTest, ValidShortNames) {
  // The lengths are tried on both sides of their limits: 8 and 3 characters pass, 9 or 4 fail. The
  // name with bytes 0xC3 0xA9 fails because the default is host bytes, where 128 and above are not
  // allowed.
  const std::pair<const char*, bool> cases[] = {
      {"TOOLS.ARC", true},
      {"tools.arc", true},
      {"README", true},
      {"A", true},
      {"ABCDEFGH.XYZ", true},
      {"FOO~1.TXT", true},
      {"$$$.$$$", true},
      {"ABCDEFGHI", false},
      {"A.ABCD", false},
      {"A.B.C", false},
      {"NAME.", false},
      {".ARC", false},
      {"MY FILE", false},
      {"A+B", false},
      {"A[1]", false},
      {"caf\xc3\xa9", false},
      {"", false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(IsValidShortName(name), valid) << name;
}

// Takes the names by value because each is moved into its entry. The result is keyed by host name,
// so a name given twice would show up once.
std::map<std::string, std::string> ShortNamesOf(std::vector<std::string> names) {
  std::vector<DirEntry> entries;
  for (std::string& name : names) {
    DirEntry entry;
    entry.hostName = std::move(name);
    entries.push_back(std::move(entry));
  }
  AssignShortNames(entries);
  std::map<std::string, std::string> result;
  for (const DirEntry& entry : entries) result[entry.hostName] = entry.ShortName();
  return result;
}

TEST(ShortNamesTest, AliasesAreStableAndNeverTakeARealName) {
  std::vector<std::string> names = {
      "Games.ARC", "games.arc", "GAMES.ARC",    "my collection.arc", "MYCOLL~1.ARC", "a.b.c",
      "tools.arc", "x+y.txt",   "verylongname", "caf\xc3\xa9.arc",   "A Long.Story", "+++",
  };
  // Upper case sorts before lower in byte order, so GAMES.ARC keeps its name and Games.ARC and
  // games.arc get ~1 and ~2. Likewise MYCOLL~1.ARC is taken before "my collection.arc" is reached,
  // which moves on to ~2. A name without allowed characters gets the stem "_".
  const std::map<std::string, std::string> expected = {
      {"GAMES.ARC", "GAMES.ARC"},
      {"Games.ARC", "GAMES~1.ARC"},
      {"games.arc", "GAMES~2.ARC"},
      {"MYCOLL~1.ARC", "MYCOLL~1.ARC"},
      {"my collection.arc", "MYCOLL~2.ARC"},
      {"a.b.c", "AB~1.C"},
      {"tools.arc", "TOOLS.ARC"},
      {"x+y.txt", "XY~1.TXT"},
      {"verylongname", "VERYLO~1"},
      {"caf\xc3\xa9.arc", "CAF~1.ARC"},
      {"A Long.Story", "ALONG~1.STO"},
      {"+++", "_~1"},
  };
  EXPECT_EQ(ShortNamesOf(names), expected);
  // The order of arrival must not matter, or aliases would change with the order in which the host
  // returns names.
  std::reverse(names.begin(), names.end());
  EXPECT_EQ(ShortNamesOf(names), expected);
}

TEST(ShortNamesTest, TheTenthAliasShortensTheStem) {
  std::vector<std::string> names;
  // The base holds 8 characters: six of the stem with "~9", but only five with "~10".
  for (char c = 'a'; c <= 'j'; ++c) names.push_back(std::string("longname ") + c + ".arc");
  const auto aliases = ShortNamesOf(names);
  EXPECT_EQ(aliases.at("longname a.arc"), "LONGNA~1.ARC");
  EXPECT_EQ(aliases.at("longname i.arc"), "LONGNA~9.ARC");
  EXPECT_EQ(aliases.at("longname j.arc"), "LONGN~10.ARC");
}

TEST(ShortNamesTest, ReadDirectoryHidesDotFilesAndTellsEachKind) {
  testing::TempTree tree;
  tree.WriteFile("tools.arc", "12345");
  tree.WriteFile(".hidden", "x");
  tree.MakeDirectory("OLD.ARC");
  // The link's target is relative and names the link itself, so following it can never end.
  ASSERT_EQ(::symlink("LOOP.ARC", tree.At("LOOP.ARC").c_str()), 0);
  const auto listing = ReadDirectory(HostFileSystem(), tree.path());
  ASSERT_TRUE(listing);
  // In byte order of the host names.
  const std::vector<ListedEntry>& entries = listing->entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(listing->HostName(entries[0]), "LOOP.ARC");  // a link in a loop: a file
  EXPECT_FALSE(entries[0].isDirectory);
  EXPECT_EQ(listing->HostName(entries[1]), "OLD.ARC");
  EXPECT_TRUE(entries[1].isDirectory);
  EXPECT_EQ(listing->HostName(entries[2]), "tools.arc");
  EXPECT_EQ(entries[2].ShortName(), "TOOLS.ARC");
  EXPECT_FALSE(entries[2].isDirectory);
  EXPECT_FALSE(ReadDirectory(HostFileSystem(), tree.At("missing")));
}

// What a listing shows of each entry, for comparing two listings.
std::vector<std::string> Shown(const DirectoryListing& listing) {
  std::vector<std::string> shown;
  for (const ListedEntry& entry : listing.entries()) {
    shown.push_back(std::string(listing.HostName(entry)) + " " + entry.ShortName() +
                    (entry.isDirectory ? " dir" : ""));
  }
  return shown;
}

TEST(ShortNamesTest, ReadDirectoryInAHoldSharesTheNamesAndListsTheSame) {
  testing::TempTree tree;
  // All 40 share one stem, so the comparison also covers aliases with two-digit numbers.
  for (int i = 0; i < 40; ++i) tree.WriteFile("long name " + std::to_string(i) + ".arc", "ab");
  tree.WriteFile(".hidden", "x");
  tree.MakeDirectory("OLD.ARC");
  ASSERT_EQ(::symlink("LOOP.ARC", tree.At("LOOP.ARC").c_str()), 0);
  const auto unheld = ReadDirectory(HostFileSystem(), tree.path());
  ASSERT_TRUE(unheld);
  // Made after the first read and alive until the test ends, so only the second read falls within
  // it.
  const FileSystemHold hold(HostFileSystem());
  const auto held = ReadDirectory(HostFileSystem(), tree.path());
  ASSERT_TRUE(held);
  EXPECT_EQ(Shown(*held), Shown(*unheld));
  // 40 files, one directory and one link; the dot-file is not counted.
  EXPECT_EQ(held->entries().size(), 42u);
}

TEST(ShortNamesTest, AListingCopiesTheNamesWhenTheSharedOnesDoNotHoldAName) {
  auto shared = std::make_shared<ListedNames>();
  // "skipped" is never added, so the search for "a.arc" has to pass over a name.
  for (const char* name : {"b.arc", "skipped", "a.arc"}) shared->Add(name);
  DirectoryListing listing;
  listing.ShareNames(shared);
  listing.Add("b.arc", {});
  listing.Add("a.arc", {});
  listing.Add("c.arc", {});  // not among them: the listing goes on with its own
  // Drops the test's own reference, so the names compared below must be kept alive by the listing.
  shared.reset();
  AssignShortNames(listing);
  std::vector<std::string> names;
  for (const ListedEntry& entry : listing.entries()) {
    names.push_back(std::string(listing.HostName(entry)) + "=" + entry.ShortName());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a.arc=A.ARC", "b.arc=B.ARC", "c.arc=C.ARC"}));
}

}  // namespace
}  // namespace mirnovet
