// Self-extracting programs made at test time: a small DOS program of our
// own (an MZ header and its code) with an archive behind it, made by zip
// (with a comment; offsets moved by zip -A, or left), arj and jlha, each
// checked against unzip, lsar and lhasa reading the same program.
#include "platform/archives/self_extractor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "platform/archives/archive_content.h"
#include "support/listed_members.h"
#include "support/lsar_listing.h"
#include "support/other_archive_bytes.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::Bytes;
using testing::KeepingSink;
using testing::ReadBytes;
using testing::RunCommand;
using testing::TempTree;
using testing::WriteBytes;

constexpr std::size_t kImage = 1000;

// A program of `kImage` bytes: its MZ header says two pages, the last of
// them using 488 bytes; its code holds an ARJ mark and an LZH-like method
// that begin no archive, which a search must pass over.
Bytes Stub() {
  Bytes image(kImage, 0x90);
  image[0] = 'M';
  image[1] = 'Z';
  image[2] = static_cast<std::uint8_t>((kImage - 512) & 0xFF);
  image[3] = static_cast<std::uint8_t>((kImage - 512) >> 8);
  image[4] = 2;
  image[5] = 0;
  const std::string decoys = "\x60\xEA\x30\x00  -lh5-";
  std::copy(decoys.begin(), decoys.end(), image.begin() + 100);
  return image;
}

void Make(const TempTree& tree, std::vector<std::string> tool) {
  std::vector<std::string> command = {"sh", "-c", "cd \"$0\" && shift && exec \"$@\"", tree.path(),
                                      "--"};
  command.insert(command.end(), tool.begin(), tool.end());
  const testing::CommandResult made = RunCommand(command, {"TZ=UTC"});
  ASSERT_EQ(made.exitStatus, 0) << made.output << made.error;
}

// "NAME SIZE" of each file member lsar lists, in order.
std::string FromLsar(const std::string& path) {
  std::string listed;
  for (const testing::LsarEntry& entry : testing::ListWithLsar(path)) {
    if (entry.contains("XADIsDirectory")) continue;
    listed += (listed.empty() ? "" : " ") + entry.at("XADFileName") + " " + entry.at("XADFileSize");
  }
  return listed;
}

// The same from "unzip -l": the size is the first word, the name the last.
std::string FromUnzip(const std::string& path) {
  const testing::CommandResult result = RunCommand({"unzip", "-l", path}, {"TZ=UTC"});
  std::istringstream in(result.output);
  std::string line;
  std::string listed;
  int rules = 0;
  while (std::getline(in, line)) {
    if (line.rfind("---------", 0) == 0) {
      if (++rules == 2) break;
      continue;
    }
    if (rules != 1) continue;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    listed += (listed.empty() ? "" : " ") + w.back() + " " + w.at(0);
  }
  return listed;
}

// The same from "lhasa l": the size is the second word, the name the last.
std::string FromLhasa(const std::string& path) {
  const testing::CommandResult result = RunCommand({"lhasa", "l", path}, {"TZ=UTC"});
  std::istringstream in(result.output);
  std::string line;
  std::string listed;
  int rules = 0;
  while (std::getline(in, line)) {
    if (line.rfind("----------", 0) == 0) {
      if (++rules == 2) break;
      continue;
    }
    if (rules != 1) continue;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    // lhasa shows a name stored by DOS (upper case) in lower case.
    std::string name = w.back();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    listed += (listed.empty() ? "" : " ") + name + " " + w.at(1);
  }
  return listed;
}

std::string FromWalk(const KeepingSink& sink) {
  std::string listed;
  for (const testing::KeptMember& m : sink.members) {
    listed += (listed.empty() ? "" : " ") + m.storedName + " " + std::to_string(m.originalSize);
  }
  return listed;
}

class SelfExtractorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_.WriteFile("HELLO.TXT", "hello, world\n");
    work_.WriteFile("DATA.BIN", std::string(4000, 'd'));
    WriteBytes(work_.At("STUB"), Stub());
  }

  // The stub followed by `archive`, as the program `name`.
  std::string Program(const std::string& archive, const std::string& name) {
    Make(work_, {"sh", "-c", "cat STUB \"$0\" > \"$1\"", archive, name});
    return work_.At(name);
  }

  // Walks the program through the table, as the lister does.
  KeepingSink Walk(const std::string& path, std::optional<ArchiveFormat>& told) {
    const Bytes bytes = ReadBytes(path);
    MemoryByteSource source(bytes);
    told = IdentifyArchive(source);
    KeepingSink sink;
    if (told) {
      EXPECT_EQ(FormatRow(*told).walk(source, sink).status, WalkStatus::kComplete);
    }
    return sink;
  }

  TempTree work_;
};

TEST_F(SelfExtractorTest, EachFormatIsFoundBehindTheProgramAsItsExtractorFindsIt) {
  Make(work_, {"zip", "-q", "-X", "Z.ZIP", "HELLO.TXT", "DATA.BIN"});
  Make(work_, {"sh", "-c", "echo 'a comment' | zip -q -z Z.ZIP"});
  Make(work_, {"arj", "a", "-y", "A.ARJ", "HELLO.TXT", "DATA.BIN"});
  Make(work_, {"jlha", "a2o5", "L.LZH", "HELLO.TXT", "DATA.BIN"});
  const std::string moved = Program("Z.ZIP", "ZMOVED.EXE");
  Make(work_, {"zip", "-q", "-A", "ZMOVED.EXE"});
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {moved, FromUnzip(moved)},
      {Program("Z.ZIP", "ZLEFT.EXE"), FromUnzip(work_.At("ZLEFT.EXE"))},
      {Program("A.ARJ", "ASFX.EXE"), FromLsar(work_.At("ASFX.EXE"))},
      {Program("L.LZH", "LSFX.EXE"), FromLhasa(work_.At("LSFX.EXE"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_EQ(c.expected, "HELLO.TXT 13 DATA.BIN 4000");
    std::optional<ArchiveFormat> told;
    const KeepingSink sink = Walk(c.path, told);
    EXPECT_EQ(told, ArchiveFormat::kSfx);
    EXPECT_EQ(FromWalk(sink), c.expected);
  }
}

TEST_F(SelfExtractorTest, TheArchiveIsFoundAfterTheImageAndItsOffsetsAreTheFiles) {
  Make(work_, {"arj", "a", "-y", "A.ARJ", "HELLO.TXT"});
  const Bytes program = ReadBytes(Program("A.ARJ", "ASFX.EXE"));
  MemoryByteSource source(program);
  const std::optional<EmbeddedArchive> found = FindEmbeddedArchive(source);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->format, ArchiveFormat::kArj);
  EXPECT_EQ(found->offset, kImage);
  KeepingSink sink;
  ASSERT_EQ(WalkEmbeddedArchive(source, sink).status, WalkStatus::kComplete);
  ASSERT_EQ(sink.members.size(), 1u);
  EXPECT_GT(sink.members[0].headerOffset, kImage);
  EXPECT_EQ(program[sink.members[0].headerOffset], 0x60);
}

TEST_F(SelfExtractorTest, AProgramWithoutAnArchiveHoldsNone) {
  const Bytes stub = Stub();
  MemoryByteSource source(stub);
  EXPECT_FALSE(FindEmbeddedArchive(source));
  EXPECT_FALSE(IdentifyArchive(source));
}

}  // namespace
}  // namespace mirnovet
