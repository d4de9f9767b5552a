// Which argument a usage error names, and --help's answer when standard
// output cannot take it.
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace mirnovet {
namespace {

using Request = CommandLine::Request;

// Checks how arguments become a CommandLine, which of them end the program with a message, and how
// that message is written. Tables of cases go through ParseCommandLine and compare its fields,
// HandleCommandLine is compared with the exact text and status a user sees, and WriteTo runs
// WriteOutcome against a temporary error stream. The expected usage texts are literal, so a change
// to the option help must be made here as well.
TEST(CommandLineTest, ParsesRequestsAndDisksAndNamesTheWrongArgument) {
  struct Case {
    std::vector<std::string> arguments;
    Request request;
    std::vector<std::string> disks;
    std::string wrong;
  };
  // Reading stops at the first wrong argument but keeps the disks found before it: disk1 -x disk2
  // gives the disks {disk1} and the wrong argument -x, and disk2 is not taken in. A lone "-" is a
  // disk, not an option.
  const Case cases[] = {
      {{}, Request::kRun, {}, ""},
      {{"--help"}, Request::kHelp, {}, ""},
      {{"--version"}, Request::kVersion, {}, ""},
      {{"disk1", "images/d2.img", "-"}, Request::kRun, {"disk1", "images/d2.img", "-"}, ""},
      {{"--", "-odd", "--help"}, Request::kRun, {"-odd", "--help"}, ""},
      {{"--help", "stray"}, Request::kUsageError, {}, "stray"},
      {{"stray", "--help"}, Request::kUsageError, {"stray"}, "--help"},
      {{"--version", "--help"}, Request::kUsageError, {}, "--help"},
      {{"disk1", "-x", "disk2"}, Request::kUsageError, {"disk1"}, "-x"},
      {{"--helpme"}, Request::kUsageError, {}, "--helpme"},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments);
    const std::string trace = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.request, c.request) << trace;
    EXPECT_EQ(line.disks, c.disks) << trace;
    EXPECT_EQ(line.wrongArgument, c.wrong) << trace;
  }
}

TEST(CommandLineTest, DisksStartTheProgramAndAWrongOptionNamesTheUsage) {
  EXPECT_FALSE(HandleCommandLine({"disk1", "disk2"}).has_value());
  EXPECT_FALSE(HandleCommandLine({}).has_value());
  const auto outcome = HandleCommandLine({"disk1", "-x"});
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->exitStatus, 2);
  EXPECT_EQ(outcome->error,
            "mirnovet: unexpected argument '-x' (usage: mirnovet [--formats LIST] [--test] "
            "[--nested DEPTH] [--db FILE]\n"
            "                [--again] [DISK...]\n"
            "       mirnovet --batch [OPTION...] DISK...\n"
            "       mirnovet --db FILE [--json] --find PATTERN | --dups | --disks\n"
            "                                   | --export FILE | --import FILE\n"
            "       mirnovet --help | --version)\n");
  // The usage a wrong option names is the one --help begins with.
  const std::string help = HandleCommandLine({"--help"})->output;
  const std::string error = HandleCommandLine({"--bogus"})->error;
  const std::size_t usage = error.find("(usage: ");
  ASSERT_NE(usage, std::string::npos);
  // Both texts are cut to the same part. Starting two characters after the "(" position drops
  // "(u", so the capital U gives "Usage: "; the length, size minus usage minus 4, leaves out the
  // closing ")" and newline, and one newline is put back. The help side is cut just after the
  // newline that precedes "Catalogues".
  EXPECT_EQ("U" + error.substr(usage + 2, error.size() - usage - 4) + "\n",
            help.substr(0, help.find("\nCatalogues") + 1));
}

TEST(CommandLineTest, FormatsChooseTheArchivesAndAWrongListIsAUsageError) {
  struct Case {
    std::vector<std::string> arguments;
    std::string pattern;  // "" for a usage error
    std::vector<std::string> disks;
  };
  // A repeated --formats replaces the earlier list, so arc followed by zoo leaves *.ZOO alone.
  // After "--" the same words are disks and the pattern stays *.ARC.
  const Case cases[] = {
      {{"disk1"}, "*.ARC", {"disk1"}},
      {{"--formats", "zip,lzh", "disk1"},
       "*.ZIP;*.Z0?;*.Z1?;*.Z2?;*.Z3?;*.Z4?;*.Z5?;*.Z6?;*.Z7?;*.Z8?;*.Z9?;*.LZH;*.LHA",
       {"disk1"}},
      {{"disk1", "--formats=all"},
       "*.ARC;*.PAK;*.ARK;*.ZIP;*.Z0?;*.Z1?;*.Z2?;*.Z3?;*.Z4?;*.Z5?;*.Z6?;*.Z7?;*.Z8?;*.Z9?;*.LZH;"
       "*.LHA;*.ARJ;*.A0?;*.A1?;*.A2?;*.A3?;*.A4?;*.A5?;*.A6?;*.A7?;*.A8?;*.A9?;*.ZOO;*.EXE;*.COM",
       {"disk1"}},
      {{"--formats", "arc", "--formats", "zoo"}, "*.ZOO", {}},
      {{"--", "--formats", "zip"}, "*.ARC", {"--formats", "zip"}},
      {{"--formats", "rar", "disk1"}, "", {}},
      {{"--formats"}, "", {}},
      {{"--formats="}, "", {}},
      {{"--help", "--formats", "zip"}, "", {}},
  };
  for (const Case& c : cases) {
    const std::string trace = ::testing::PrintToString(c.arguments);
    const CommandLine line = ParseCommandLine(c.arguments);
    if (c.pattern.empty()) {
      EXPECT_EQ(line.request, Request::kUsageError) << trace;
      continue;
    }
    EXPECT_EQ(line.request, Request::kRun) << trace;
    EXPECT_EQ(line.formats.DirPattern(), c.pattern) << trace;
    EXPECT_EQ(line.disks, c.disks) << trace;
  }
  const auto outcome = HandleCommandLine({"--formats", "zip,rar"});
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->exitStatus, 2);
  // Of zip,rar only the word that is no format is named, and the usage shown is the full-screen
  // program's part alone.
  EXPECT_EQ(outcome->error,
            "mirnovet: 'rar' is no format (arc, pak, zip, lzh, arj, zoo, sfx, all) (usage: "
            "mirnovet [--formats LIST] [--test] [--nested DEPTH] [--db FILE]\n"
            "                [--again] [DISK...])\n");
  EXPECT_EQ(HandleCommandLine({"--formats"})->error,
            "mirnovet: --formats needs a list (usage: mirnovet [--formats LIST] [--test] [--nested "
            "DEPTH] [--db FILE]\n"
            "                [--again] [DISK...])\n");
  EXPECT_NE(HandleCommandLine({"--help"})->output.find("--formats LIST"), std::string::npos);
}

// What went to the error stream, and the status.
std::pair<int, std::string> WriteTo(std::FILE* output, const CommandLineOutcome& outcome) {
  std::FILE* error = std::tmpfile();
  const int status = WriteOutcome(outcome, output, error);
  // A stream just written must be repositioned before it is read; this also flushes the message
  // and goes back to its start.
  std::rewind(error);
  char buffer[256] = {};
  // One byte less than the buffer is read, so a message longer than 255 bytes would come back cut.
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, error);
  std::fclose(error);
  return {status, std::string(buffer, n)};
}

TEST(CommandLineTest, AnAnswerThatCannotBeWrittenFails) {
  // /dev/full is a Linux device that opens normally and fails writes with ENOSPC, so the failure
  // shows only when the output is written or flushed.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  const auto [status, error] = WriteTo(full, *HandleCommandLine({"--help"}));
  std::fclose(full);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(error, "mirnovet: cannot write to standard output: No space left on device\n");

  std::FILE* file = std::tmpfile();
  EXPECT_EQ(WriteTo(file, *HandleCommandLine({"--version"})), std::make_pair(0, std::string()));
  std::fclose(file);
}

}  // namespace
}  // namespace mirnovet
