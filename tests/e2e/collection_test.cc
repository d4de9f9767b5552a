// The real binary with the collection's database: batch runs killed at any
// moment and started again, runs side by side, the questions, the export,
// JSON Lines carried over a pipe, and the databases it must refuse.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/cataloguing_run.h"
#include "collection/archive_ledger.h"
#include "platform/drives/disk_changer.h"
#include "support/arc_corpus.h"
#include "support/crlf_lines.h"
#include "support/disk_containers.h"
#include "support/disk_images.h"
#include "support/run_command.h"
#include "support/temp_tree.h"
#include "support/test_app.h"

// Runs the built program as a child process and judges it from outside, by its exit status, its
// output and the bytes it leaves in the catalogue and the database. Mirnovet waits for a run and
// keeps its output, while Start returns at once with a pid so that a test can kill the run or let
// several overlap. The kill and side-by-side tests read one set of disks built for the whole suite
// and write into a work tree of their own; the later tests build small trees themselves. Where a
// state is hard to reach by running the program, RawExecute edits the database through SQLite or
// the test overwrites bytes of the file. Nearly every check rests on the catalogue and the export
// agreeing byte for byte.
extern char** environ;

namespace mirnovet::testing {
namespace {

// The build supplies MIRNOVET_BINARY. It has to be a path and not a bare name, because posix_spawn
// does not search PATH.
constexpr const char* kBinary = MIRNOVET_BINARY;

// Takes its arguments by value so that the program's path can be put in front without touching the
// caller's list, which several tests use again for the next run.
CommandResult Mirnovet(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), kBinary);
  return RunCommand(arguments);
}

// A file that is not there counts as 0 bytes, so a test can poll the catalogue before the run has
// created it.
std::uintmax_t FileSize(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// Starts the binary with `arguments`, its output and errors thrown away.
pid_t Start(const std::vector<std::string>& arguments) {
  // argv below points into these strings, so the vector must be complete before the first pointer
  // is taken and must live until posix_spawn returns.
  std::vector<std::string> all = {kBinary};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  // posix_spawn finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Input comes from /dev/null too, so a run started here can never sit waiting for a key.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawn returns its error instead of setting errno. A failure is turned into -1, which
  // callers catch by asserting a pid above 0; passed on to kill, -1 would signal every process the
  // user may reach.
  if (posix_spawn(&pid, kBinary, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The lines of an answer, each ended by "\n".
std::vector<std::string> Lines(const std::string& text) {
  // Text after the last "\n" is dropped: "a\nb\n" gives "a" and "b", but "a\nb" gives only "a". An
  // empty answer gives no lines, so a size of 1 means exactly one finished row.
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Returns the raw wait status, which is 0 only for a normal exit with code 0; a signal or another
// code gives something else. An interrupted wait is tried again. If the child has already been
// collected, waitpid fails with another errno and the status stays 0.
int Reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Declared here because the fixture's tests call it ahead of its definition.
void RawExecute(const std::string& path, const std::string& sql);

// Disks of real archives: one archive made by arc, copied under many
// names, so that every disk has many archives to be killed among.
class CollectionTest : public ::testing::Test {
 protected:
  // Built once for the suite, since the tests only read these disks. Changing one inside a test
  // would change what the tests after it see.
  static void SetUpTestSuite() {
    tree_ = new TempTree;
    const TempTree& tree = *tree_;
    std::vector<ArcMember> members;
    for (int i = 0; i < 12; ++i) {
      // Member i holds 50 + i bytes of one letter, so no two are alike: MEMBER0.TXT is 50 times
      // "a", MEMBER11.TXT is 61 times "l".
      members.push_back({"MEMBER" + std::to_string(i) + ".TXT",
                         std::string(50 + i, static_cast<char>('a' + i)), "1991-03-05 14:07:22"});
    }
    MakeArcArchive(tree.At("template.arc"), members);
    for (int disk = 0; disk < kDisks; ++disk) {
      const std::string name = "disk" + std::to_string(disk);
      tree.MakeDirectory(name);
      for (int archive = 0; archive < kArchivesADisk; ++archive) {
        // The name carries both numbers, as in disk2/A2X7.ARC, so although the contents are the
        // same everywhere, no archive name occurs twice across the disks.
        std::filesystem::copy_file(
            tree.At("template.arc"),
            tree.At(name + "/A" + std::to_string(disk) + "X" + std::to_string(archive) + ".ARC"));
      }
    }
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }
  static std::vector<std::string> Disks() {
    std::vector<std::string> disks;
    for (int disk = 0; disk < kDisks; ++disk)
      disks.push_back(tree_->At("disk" + std::to_string(disk)));
    return disks;
  }
  // --batch -q --db DB -o CATALOGUE and every disk.
  static std::vector<std::string> BatchArguments(const std::string& db,
                                                 const std::string& catalogue) {
    // The order matters to a caller: "-q" must stay at index 1, because the kill test removes it
    // by that position to hear the messages.
    std::vector<std::string> arguments = {"--batch", "-q", "--db", db, "-o", catalogue};
    for (const std::string& disk : Disks()) arguments.push_back(disk);
    return arguments;
  }

  // 6 disks of 40 archives with 12 members each make 2880 catalogue lines. The kill test also
  // looks for the literal "6 disks skipped", which has to follow any change of this number.
  static constexpr int kDisks = 6;
  static constexpr int kArchivesADisk = 40;
  static TempTree* tree_;
  // googletest builds a new fixture object for each test, so each gets its own work tree while
  // tree_ is shared.
  TempTree work_;
};

TempTree* CollectionTest::tree_ = nullptr;

TEST_F(CollectionTest, KilledAtAnyMomentAndStartedAgainWritesEveryArchiveOnce) {
  // An uninterrupted run gives the reference text. Later comparisons are byte for byte, so the
  // catalogue may not depend on the name of the database or on the moment of the run.
  const CommandResult whole = Mirnovet(BatchArguments(work_.At("whole.db"), work_.At("whole.txt")));
  ASSERT_EQ(whole.exitStatus, 0) << whole.error;
  const std::string expected = work_.ReadFile("whole.txt");
  // Makes sure the reference is complete, 2880 lines, before anything is measured against it.
  ASSERT_EQ(CrLfLines(expected).size(), std::size_t{kDisks} * kArchivesADisk * 12);

  // Each run is killed once the catalogue has reached a size drawn at
  // random (and a little after): whatever the moment, the next run must
  // carry on without a line twice.
  std::mt19937 random(std::random_device{}());
  // Each attempt repeats the very same command, so carrying on has to come from the database and
  // the catalogue alone.
  const std::vector<std::string> arguments =
      BatchArguments(work_.At("killed.db"), work_.At("killed.txt"));
  int kills = 0;
  for (int attempt = 0; attempt < 12; ++attempt) {
    const std::uintmax_t before = FileSize(work_.At("killed.txt"));
    // Once the catalogue has its full length there is nothing left to interrupt in it.
    if (before >= expected.size()) break;
    // The target lies at most a third of the way through what is left, so that the kills spread
    // over the whole catalogue. With 9000 bytes expected and 3000 there, it falls between 3000 and
    // 5000. A target equal to `before` ends the wait at once and kills the run near its start.
    const std::uintmax_t target = before + std::uniform_int_distribution<std::uintmax_t>(
                                               0, (expected.size() - before) / 3)(random);
    const pid_t pid = Start(arguments);
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The wait ends when the size is reached, when 20 seconds are over, or when the run ends by
    // itself: waitpid with WNOHANG gives 0 only while the child is still running.
    while (FileSize(work_.At("killed.txt")) < target &&
           std::chrono::steady_clock::now() < deadline && ::waitpid(pid, nullptr, WNOHANG) == 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    // Up to 3 milliseconds more, spent in a busy loop because a sleep can overshoot by more than
    // the gaps aimed at. It moves the kill off the moment just after a write became visible.
    const auto spin =
        std::chrono::steady_clock::now() +
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random));
    while (std::chrono::steady_clock::now() < spin) {
    }
    ::kill(pid, SIGKILL);
    // SIGKILL takes effect in its own time. Only after the child is collected is it certain to
    // write no more, so the catalogue can be compared and the next run does not overlap this one.
    Reap(pid);
    ++kills;
    // What the killed run left is never changed by the next: it only grows.
    EXPECT_EQ(expected.compare(0, std::min<std::size_t>(before, expected.size()),
                               work_.ReadFile("killed.txt"), 0, before),
              0);
  }
  // Guards against a loop that broke off at once and so proved nothing.
  EXPECT_GT(kills, 0);
  // The last run is left alone and must finish whatever the killed ones did not.
  const CommandResult last = Mirnovet(arguments);
  EXPECT_EQ(last.exitStatus, 0) << last.error;
  EXPECT_EQ(work_.ReadFile("killed.txt"), expected);

  const CommandResult disks = Mirnovet({"--db", work_.At("killed.db"), "--disks"});
  EXPECT_EQ(disks.exitStatus, 0) << disks.error;
  EXPECT_EQ(std::count(disks.output.begin(), disks.output.end(), '\n'), kDisks) << disks.output;
  EXPECT_EQ(disks.output.find("read again"), std::string::npos) << disks.output;
  // The export is built from the database, so equal bytes show that the rows, and not just the
  // catalogue file, came through the kills complete, in order and without doubles.
  const CommandResult exported = Mirnovet({"--db", work_.At("killed.db"), "--export", "-"});
  EXPECT_EQ(exported.exitStatus, 0) << exported.error;
  EXPECT_EQ(exported.output, expected);

  // Started once more, every disk is passed by and nothing is appended.
  std::vector<std::string> loud = arguments;
  loud.erase(loud.begin() + 1);  // without -q: the skips are said
  const CommandResult again = Mirnovet(loud);
  EXPECT_EQ(again.exitStatus, 0) << again.error;
  EXPECT_NE(again.error.find("6 disks skipped"), std::string::npos) << again.error;
  EXPECT_EQ(work_.ReadFile("killed.txt"), expected);
}

// A run killed after its last catalogue write and before that write's
// rows were committed, as the collection keeps it: the first archives
// recorded, the rest noted as a write of the catalogue's bytes from
// `offset` on. `catalogue` is what the file held when it was killed.
struct KilledAfterNote {
  std::string name;
  // Gets the full catalogue and the offset of the noted write, and gives the file as the resumed
  // run will find it.
  std::function<std::string(const std::string& whole, std::size_t offset)> catalogue;
  // What the catalogue must hold after the resumed run.
  std::function<std::string(const std::string& whole)> expected;
};

TEST_F(CollectionTest, AResumedDiskFindsItsNotedWriteOrWritesItOnce) {
  const std::string disk = Disks().front();
  // A finished run over a single disk is the starting point; each case edits a copy of its
  // database back into the interrupted state.
  ASSERT_EQ(
      Mirnovet({"--batch", "-q", "--db", work_.At("whole.db"), "-o", work_.At("whole.txt"), disk})
          .exitStatus,
      0);
  const std::string whole = work_.ReadFile("whole.txt");
  constexpr int kRecorded = 10;  // archives whose rows were committed
  std::size_t offset = 0;
  // Steps over 10 * 12 = 120 lines, each time past the "\r\n", so `offset` ends on the first byte
  // of the eleventh archive's lines.
  for (int line = 0; line < kRecorded * 12; ++line) offset = whole.find("\r\n", offset) + 2;
  const std::string other = "WRITTEN BY ANOTHER RUN\r\n";
  // In the third case the other run's line stands exactly at the noted offset and pushes the noted
  // bytes further on. They must still be recognised there, so the expected text is the same as the
  // text given. If they were only looked for at the offset itself, they would be written a second
  // time.
  const KilledAfterNote cases[] = {
      {"the write is there", [](const std::string& w, std::size_t) { return w; },
       [](const std::string& w) { return w; }},
      {"the write never began",
       [](const std::string& w, std::size_t at) { return w.substr(0, at); },
       [](const std::string& w) { return w; }},
      {"another run wrote first",
       [&](const std::string& w, std::size_t at) { return w.substr(0, at) + other + w.substr(at); },
       [&](const std::string& w) { return w.substr(0, offset) + other + w.substr(offset); }},
  };
  for (const KilledAfterNote& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's index in the array keeps the databases and catalogues of the three cases apart.
    const std::string db = work_.At("killed" + std::to_string(&c - cases) + ".db");
    const std::string catalogue = "killed" + std::to_string(&c - cases) + ".txt";
    std::filesystem::copy_file(work_.At("whole.db"), db);
    const std::string rest = whole.substr(offset);
    // Lines are numbered from 0, so deleting from 120 on keeps 0 to 119, and the archives kept are
    // the ten from the lowest id to that id + 9. SQLite sets foreign key enforcement for each
    // connection, so it is switched on here before the deletes. The note is inserted by column
    // position: disk, offset, length, hash. Its bare SELECT of the disk's id works because this
    // database holds one disk.
    RawExecute(db,
               "PRAGMA foreign_keys = ON;"
               " DELETE FROM catalogue_lines WHERE sequence >= " +
                   std::to_string(kRecorded * 12) +
                   "; DELETE FROM archives WHERE id > (SELECT min(id) FROM archives) + " +
                   std::to_string(kRecorded - 1) +
                   "; UPDATE disks SET whole = 0;"
                   " INSERT INTO unfinished_disks VALUES ((SELECT id FROM disks), " +
                   std::to_string(offset) + ", " + std::to_string(rest.size()) + ", '" +
                   PendingWriteHash(rest) + "')");
    work_.WriteFile(catalogue, c.catalogue(whole, offset));

    const CommandResult resumed =
        Mirnovet({"--batch", "-q", "--db", db, "-o", work_.At(catalogue), disk});
    EXPECT_EQ(resumed.exitStatus, 0) << resumed.error;
    EXPECT_EQ(work_.ReadFile(catalogue), c.expected(whole));
    const CommandResult disks = Mirnovet({"--db", db, "--disks"});
    EXPECT_EQ(disks.output.find("read again"), std::string::npos) << disks.output;
    const CommandResult exported = Mirnovet({"--db", db, "--export", "-"});
    // The export is the plain text in all three cases: the other run's line was never recorded in
    // this database, so it may show up only in the catalogue.
    EXPECT_EQ(exported.output, whole);
  }
}

// A run for each disk, all side by side into one database and one
// catalogue: every disk's rows are there, and the catalogue holds the
// lines the database gives back.
TEST_F(CollectionTest, RunsSideBySideIntoOneDatabaseLoseNoRow) {
  const std::string db = work_.At("shared.db");
  std::vector<pid_t> runs;
  for (const std::string& disk : Disks()) {
    // All runs are started before any is waited for, so they compete for the database, which does
    // not exist yet, as well as for the catalogue.
    runs.push_back(Start({"--batch", "-q", "--db", db, "-o", work_.At("shared.txt"), disk}));
    ASSERT_GT(runs.back(), 0);
  }
  for (const pid_t run : runs) EXPECT_EQ(Reap(run), 0);
  const CommandResult listed = Mirnovet({"--db", db, "--disks", "--json"});
  EXPECT_EQ(std::count(listed.output.begin(), listed.output.end(), '\n'), kDisks);
  // Each disk must report 40 * 12 = 480 members. A run that lost rows would give another number
  // and lower the count below 6.
  const std::string members = "\"members\":" + std::to_string(kArchivesADisk * 12);
  std::size_t found = 0;
  // Moving on by one character after each match keeps the search from finding the same place
  // again.
  for (std::size_t at = 0; (at = listed.output.find(members, at)) != std::string::npos; ++at) {
    ++found;
  }
  EXPECT_EQ(found, std::size_t{kDisks}) << listed.output;
  const CommandResult exported = Mirnovet({"--db", db, "--export", "-"});
  std::vector<std::string> given = CrLfLines(exported.output);
  std::vector<std::string> written = CrLfLines(work_.ReadFile("shared.txt"));
  // The order of lines depends on how the runs happened to interleave, so both sides are sorted.
  // Doubles survive sorting, so a line lost or written twice still shows.
  std::sort(given.begin(), given.end());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(given.size(), std::size_t{kDisks} * kArchivesADisk * 12);
  EXPECT_EQ(given, written);
}

TEST_F(CollectionTest, JsonLinesOverParallelLoadTheSameMembers) {
  // With -k, parallel gives the outputs in the order of the arguments however the jobs finish;
  // without it the export could not match the single run's catalogue. The paths go into the shell
  // line unquoted, so they must hold no spaces or shell characters.
  std::string line = "parallel -k -S : " + std::string(kBinary) + " --batch -q --json -o - ::: ";
  for (const std::string& disk : Disks()) line += disk + " ";
  line += "| " + std::string(kBinary) + " --db " + work_.At("gathered.db") + " --import -";
  // The shell reports the status of the last command in the pipe, the import. That the runs before
  // it gave everything is shown by the comparisons with the direct database below.
  const CommandResult gathered = RunCommand({"sh", "-c", line});
  ASSERT_EQ(gathered.exitStatus, 0) << gathered.error;
  const CommandResult direct = Mirnovet(BatchArguments(work_.At("direct.db"), work_.At("d.txt")));
  ASSERT_EQ(direct.exitStatus, 0) << direct.error;
  for (const char* question : {"--dups", "--disks"}) {
    CommandResult a = Mirnovet({"--db", work_.At("gathered.db"), question});
    CommandResult b = Mirnovet({"--db", work_.At("direct.db"), question});
    EXPECT_EQ(a.exitStatus, 0) << a.error;
    if (std::string(question) == "--disks") {
      // The moments of reading differ; the rest is the same.
      for (CommandResult* r : {&a, &b}) {
        std::string kept;
        // Each row is cut at the first tab followed by "20", where the year begins; a row without
        // one is kept whole. Both sides are cut alike, so the rest can be compared as one string.
        for (const std::string& row : Lines(r->output)) kept += row.substr(0, row.find("\t20"));
        r->output = kept;
      }
    }
    EXPECT_EQ(a.output, b.output) << question;
  }
  const CommandResult exported = Mirnovet({"--db", work_.At("gathered.db"), "--export", "-"});
  EXPECT_EQ(exported.output, work_.ReadFile("d.txt"));
}

// Two unlabelled images that hold the same member, and a disk read with -r
// whose members lie in two directories.
TEST(CollectionQuestionsTest, FindDupsAndDisksAnswerAsGrepDoes) {
  TempTree tree;
  for (const char* directory : {"one", "two", "deep/UTILS"}) tree.MakeDirectory(directory);
  // CHESS.EXE has the same 8 bytes here and in MORE.ARC, under different archive names; that is
  // the pair --dups must report as "2 copies of 8 bytes".
  MakeArcArchive(tree.At("one/GAMES.ARC"), {{"CHESS.EXE", "MZ chess", "1999-12-31 23:59:58"},
                                            {"README.TXT", "one", "2000-01-01 00:00:00"}});
  MakeArcArchive(tree.At("two/MORE.ARC"), {{"CHESS.EXE", "MZ chess", "1999-12-31 23:59:58"}});
  MakeFatImage(tree.At("one.img"), tree.At("one"), {12, 1440, "", 0});
  MakeFatImage(tree.At("two.img"), tree.At("two"), {12, 1440, "", 0});
  MakeArcArchive(tree.At("deep/TOP.ARC"), {{"TOP.TXT", "top", "1991-03-05 14:07:22"}});
  MakeArcArchive(tree.At("deep/UTILS/LOW.ARC"), {{"LOW.TXT", "low", "1991-03-05 14:07:22"}});
  const std::string db = tree.At("c.db");
  // With -r the archive in deep/UTILS is read as well as the one at the top.
  const CommandResult read = Mirnovet({"--batch", "-q", "-r", "--db", db, "-o", tree.At("C.TXT"),
                                       tree.At("one.img"), tree.At("two.img"), tree.At("deep")});
  ASSERT_EQ(read.exitStatus, 0) << read.error;

  struct Case {
    std::vector<std::string> question;
    int status;
    std::vector<std::string> present;  // each in the answer
  };
  // The lower-case pattern has to find the upper-case name. As with grep, status 1 means that
  // nothing matched. In the JSON case the C++ literal stands for doubled backslashes in the
  // output, which is how JSON writes the single ones of \UTILS\LOW.ARC.
  const Case cases[] = {
      {{"--find", "chess.*"},
       0,
       {"one.img\t\\GAMES.ARC\tCHESS.EXE", "two.img\t\\MORE.ARC\tCHESS.EXE"}},
      {{"--find", "*.TXT"}, 0, {"\\TOP.ARC\tTOP.TXT", "\\UTILS\\LOW.ARC\tLOW.TXT", "README.TXT"}},
      {{"--find", "NOTHERE.*"}, 1, {}},
      {{"--find", "LOW.TXT", "--json"}, 0, {"\"archive\":\"\\\\UTILS\\\\LOW.ARC\""}},
      {{"--dups"},
       0,
       {"2 copies of 8 bytes", "one.img\t\\GAMES.ARC\tCHESS.EXE", "two.img\t\\MORE.ARC"}},
      {{"--disks"}, 0, {"one.img\t", "two.img\t", "deep\tdirectory"}},
      {{"--disks", "--json"}, 0, {"\"whole\":true"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"--db", db};
    arguments.insert(arguments.end(), c.question.begin(), c.question.end());
    const CommandResult answer = Mirnovet(arguments);
    EXPECT_EQ(answer.exitStatus, c.status) << c.question[0] << answer.error;
    for (const std::string& text : c.present) {
      EXPECT_NE(answer.output.find(text), std::string::npos) << text << " in\n" << answer.output;
    }
    // A question without a match lists no texts to look for, so its empty answer is checked here.
    if (c.status == 1) {
      EXPECT_EQ(answer.output, "");
    }
  }
  // A database that does not exist is an error, 2, and must not look like a question that found
  // nothing, 1.
  const CommandResult missing = Mirnovet({"--db", tree.At("none.db"), "--dups"});
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_NE(missing.error.find("none.db"), std::string::npos);

  // --export writes the runs' bytes, but never over the catalogue, the
  // database or a disk.
  EXPECT_EQ(Mirnovet({"--db", db, "--export", tree.At("clean.txt")}).exitStatus, 0);
  EXPECT_EQ(tree.ReadFile("clean.txt"), tree.ReadFile("C.TXT"));
  // Taken before the refused exports, so that the comparison after them can show the image was not
  // touched.
  const std::string image = tree.ReadFile("one.img");
  for (const std::string& target : {db, tree.At("one.img")}) {
    const CommandResult refused = Mirnovet({"--db", db, "--export", target});
    EXPECT_EQ(refused.exitStatus, 2) << target;
  }
  EXPECT_EQ(tree.ReadFile("one.img"), image);
}

// A disk that changed is read anew and said so, its rows replaced and its
// old lines kept; --again reads every disk.
TEST(CollectionRefreshTest, AChangedDiskIsReadAnewAndAgainReadsEveryDisk) {
  TempTree tree;
  for (const char* directory : {"same", "changing"}) tree.MakeDirectory(directory);
  MakeArcArchive(tree.At("same/A.ARC"), {{"A.TXT", "a", "1991-03-05 14:07:22"}});
  MakeArcArchive(tree.At("changing/B.ARC"), {{"B.TXT", "b", "1991-03-05 14:07:22"}});
  // No -q here, because the test reads the messages about skipped and changed disks.
  const std::vector<std::string> run = {"--batch",        "--db",          tree.At("c.db"),    "-o",
                                        tree.At("C.TXT"), tree.At("same"), tree.At("changing")};
  ASSERT_EQ(Mirnovet(run).exitStatus, 0);
  const std::string first = tree.ReadFile("C.TXT");
  // A second archive changes the disk; B.ARC itself stays as it was.
  MakeArcArchive(tree.At("changing/D.ARC"), {{"D.TXT", "d", "1991-03-05 14:07:22"}});
  const CommandResult changed = Mirnovet(run);
  EXPECT_EQ(changed.exitStatus, 0) << changed.error;
  EXPECT_NE(changed.error.find("same: skipped"), std::string::npos) << changed.error;
  EXPECT_NE(changed.error.find("changing: changed since it was recorded"), std::string::npos)
      << changed.error;
  const std::string second = tree.ReadFile("C.TXT");
  // The earlier bytes must stay in front unchanged: reading a disk anew appends to the catalogue
  // and never rewrites it.
  ASSERT_EQ(second.compare(0, first.size(), first), 0);
  const std::string added = second.substr(first.size());
  // The whole disk is read again and not only the new archive, so the lines for both B.TXT and
  // D.TXT are added.
  EXPECT_EQ(CrLfLines(added).size(), 2u) << added;
  // Cutting `first` where "B.TXT" starts leaves the line of A.TXT. The export is therefore A, B,
  // D, while the catalogue holds A, B, B, D.
  EXPECT_EQ(Mirnovet({"--db", tree.At("c.db"), "--export", "-"}).output,
            first.substr(0, first.find("B.TXT")) + added);
  // One row only: the rows of the first reading were replaced, not joined by a second set.
  const CommandResult found = Mirnovet({"--db", tree.At("c.db"), "--find", "B.TXT"});
  EXPECT_EQ(Lines(found.output).size(), 1u) << found.output;

  std::vector<std::string> again = run;
  again.insert(again.begin() + 1, "--again");
  EXPECT_EQ(Mirnovet(again).exitStatus, 0);
  // The catalogue's four lines are followed by A, B and D once more, since --again also reads the
  // disk that did not change.
  EXPECT_EQ(tree.ReadFile("C.TXT"), second + first.substr(0, first.find("B.TXT")) + added);
}

// Every volume of a hard disk recorded whole is passed by on the next run,
// each named; touched, every volume is read anew.
TEST(CollectionRefreshTest, EachVolumeOfARecordedHardDiskIsPassedByUntilItChanges) {
  TempTree tree;
  for (const char* directory : {"c", "d"}) tree.MakeDirectory(directory);
  MakeArcArchive(tree.At("c/A.ARC"), {{"A.TXT", "a", "1991-03-05 14:07:22"}});
  MakeArcArchive(tree.At("d/B.ARC"), {{"B.TXT", "b", "1991-03-05 14:07:22"}});
  // One image with two volumes, each holding a single archive of one member, so a full reading
  // adds two lines.
  MakePartitionedDisk(tree.At("hd.img"), {tree.At("c"), tree.At("d")}, {}, {"DRIVE_C", "DRIVE_D"});
  const std::vector<std::string> run = {"--batch", "--db",           tree.At("c.db"),
                                        "-o",      tree.At("C.TXT"), tree.At("hd.img")};
  ASSERT_EQ(Mirnovet(run).exitStatus, 0);
  const std::string first = tree.ReadFile("C.TXT");
  ASSERT_EQ(CrLfLines(first).size(), 2u) << first;
  const CommandResult passed = Mirnovet(run);
  EXPECT_EQ(passed.exitStatus, 0) << passed.error;
  // The messages number the volumes within the image, and the total counts volumes, not image
  // files.
  for (const char* volume : {"hd.img 1/2: skipped", "hd.img 2/2: skipped", "2 disks skipped"}) {
    EXPECT_NE(passed.error.find(volume), std::string::npos) << passed.error;
  }
  EXPECT_EQ(tree.ReadFile("C.TXT"), first);
  // Only the file's time changes, not its bytes. That alone must be enough for both volumes to be
  // read again, which doubles the catalogue.
  tree.SetTime("hd.img", "1999-01-01 00:00");
  const CommandResult changed = Mirnovet(run);
  EXPECT_NE(changed.error.find("hd.img 2/2: changed since it was recorded"), std::string::npos)
      << changed.error;
  EXPECT_EQ(tree.ReadFile("C.TXT"), first + first);
}

// Go and Continue with --db record each disk as a batch run does: the
// collection's export is the catalogue the screen wrote.
TEST(CollectionInteractiveTest, GoAndContinueRecordEveryDiskTheyCatalogue) {
  TempTree tree;
  for (const char* directory : {"one", "two"}) tree.MakeDirectory(directory);
  MakeArcArchive(tree.At("one/A.ARC"),
                 {{"A.TXT", "a", "1991-03-05 14:07:22"}, {"B.TXT", "b", "1991-03-05 14:07:22"}});
  MakeArcArchive(tree.At("two/C.ARC"), {{"C.TXT", "c", "1991-03-05 14:07:22"}});
  MakeFatImage(tree.At("two.img"), tree.At("two"), {12, 1440, "", 0});
  TempTree catalogue;
  {
    // The inner block ends the app, the ledger and the collection before the binary opens the same
    // database. The ledger is built on the collection and declared after it, so it is destroyed
    // first.
    CollectionFailure failure;
    std::unique_ptr<Collection> collection =
        Collection::Open(catalogue.At("c.db"), Access::kReadWrite, failure);
    ASSERT_NE(collection, nullptr);
    ArchiveLedger ledger(*collection);
    BasicTestApp<HeadlessTerminal> t;
    // The catalogue's tree is mapped as drive C and kept apart from the disks, so the file written
    // there is not among what is read.
    t.drives.Map('C', catalogue.path());
    // Two kinds of disk stand in line for drive A, a directory and an image. The first is put in
    // by hand below; the changer is handed to the app for the next.
    DiskChanger changer('A', {tree.At("one"), tree.At("two.img")});
    changer.InsertNext(t.drives);
    t.app.changer = &changer;
    t.app.ledger = &ledger;
    t.app.settings = {"A:", "C:", "C:", "CATALOG.TXT"};
    // The keys are queued beforehand, because CatalogArchives runs on this thread and nothing
    // could type once it has been called.
    for (const char* key : {"C", "C", "Q"}) t.terminal.TypeKeys({key});
    CatalogArchives(t.app);
  }
  const std::string written = catalogue.ReadFile("CATALOG.TXT");
  // Two members from the first disk and one from the second.
  ASSERT_EQ(CrLfLines(written).size(), 3u);
  const CommandResult exported = Mirnovet({"--db", catalogue.At("c.db"), "--export", "-"});
  EXPECT_EQ(exported.output, written);
  const CommandResult disks = Mirnovet({"--db", catalogue.At("c.db"), "--disks"});
  EXPECT_EQ(Lines(disks.output).size(), 2u) << disks.output;
  EXPECT_EQ(disks.output.find("read again"), std::string::npos) << disks.output;
  const CommandResult found = Mirnovet({"--db", catalogue.At("c.db"), "--find", "C.TXT"});
  EXPECT_NE(found.output.find("two.img\t\\C.ARC\tC.TXT"), std::string::npos) << found.output;
}

// Works on its own connection, past all of the program's checks. sqlite3_open creates a missing
// file, which one refusal case relies on. sqlite3_exec stops at the first statement that fails,
// and those before it stay done unless they were in a transaction. The function returns void
// because ASSERT_EQ needs that; a failed open leaves only this function, not the test.
void RawExecute(const std::string& path, const std::string& sql) {
  sqlite3* connection = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &connection), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(connection);
}

// Every database that must not be used: the run stops at once with exit
// 2, naming it, and neither the database nor the catalogue changes.
TEST(CollectionRefusalTest, ABadDatabaseStopsTheRunAndChangesNothing) {
  TempTree tree;
  tree.MakeDirectory("disk");
  MakeArcArchive(tree.At("disk/TOOLS.ARC"), {{"LIST.COM", "list", "1988-02-15 09:30:12"}});
  const std::string good = tree.At("good.db");
  // A valid database, from which most of the bad ones are made by changing one thing, so that the
  // refusal can be put down to that thing.
  ASSERT_EQ(Mirnovet({"--batch", "-q", "--db", good, "-o", tree.At("seed.txt"), tree.At("disk")})
                .exitStatus,
            0);
  // The case run as another user has to get through the tree and be able to write in this
  // directory, hence the two modes set below.
  tree.MakeDirectory("open");
  ::chmod(tree.path().c_str(), 0755);
  ::chmod(tree.At("open").c_str(), 0777);
  struct Case {
    std::string name;
    // Called inside the loop and not while the table is built, so a skipped case never creates its
    // file.
    std::function<std::string()> make;  // makes the database, gives its path
    std::string said;                   // in the message
    std::vector<std::string> runAs;     // a prefix that runs the program as another user
  };
  // As root a read-only file is only read-only to another user, and only
  // root can give a file to another user; a normal user needs neither.
  const bool root = ::geteuid() == 0;
  const std::vector<std::string> asNobody =
      root ? std::vector<std::string>{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}
           : std::vector<std::string>{};
  const std::string othersName = "another user's in a shared directory";
  const Case cases[] = {
      {"another program's",
       [&] {
         // A sound SQLite file, but with a table and an application id of its own.
         RawExecute(tree.At("other.db"), "CREATE TABLE t (x); PRAGMA application_id = 7;");
         return tree.At("other.db");
       },
       "other.db",
       {}},
      {"not a database",
       [&] {
         tree.WriteFile("text.db", std::string(4096, 'x'));
         return tree.At("text.db");
       },
       "text.db",
       {}},
      {"corrupt",
       [&] {
         std::filesystem::copy_file(good, tree.At("corrupt.db"));
         std::string bytes = tree.ReadFile("corrupt.db");
         // The first 4096 bytes are kept, so the file still starts with a proper SQLite header;
         // everything after them is overwritten with a fixed pattern.
         for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
         tree.WriteFile("corrupt.db", bytes);
         return tree.At("corrupt.db");
       },
       "corrupt.db",
       {}},
      {"newer",
       [&] {
         std::filesystem::copy_file(good, tree.At("newer.db"));
         RawExecute(tree.At("newer.db"), "PRAGMA user_version = 99");
         return tree.At("newer.db");
       },
       "newer.db",
       {}},
      {"a link",
       [&] {
         // The link leads to the good database, so only its being a link can be the reason to
         // refuse it.
         std::filesystem::create_symlink(good, tree.At("link.db"));
         return tree.At("link.db");
       },
       "link.db",
       {}},
      {"read-only",
       [&] {
         // The directory stays writable for everyone, so only the mode of the file itself stands
         // in the way.
         std::filesystem::copy_file(good, tree.At("open/locked.db"));
         ::chmod(tree.At("open/locked.db").c_str(), 0444);
         return tree.At("open/locked.db");
       },
       "locked.db", asNobody},
      {othersName,
       [&] {
         // World-writable with the sticky bit, as /tmp commonly is. The run is made as root, which
         // may open the file whatever its owner, so the refusal has to come from the program's own
         // check of who owns it.
         tree.MakeDirectory("shared");
         ::chmod(tree.At("shared").c_str(), 01777);
         std::filesystem::copy_file(good, tree.At("shared/theirs.db"));
         EXPECT_EQ(::chown(tree.At("shared/theirs.db").c_str(), 65534, 65534), 0);
         return tree.At("shared/theirs.db");
       },
       "theirs.db",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name == othersName && !root) continue;  // no other user's file to be had
    const std::string db = c.make();
    const std::string catalogue = tree.At("open/CAT" + std::to_string(&c - cases) + ".TXT");
    // Filled beforehand and, by the mode set below, writable for everyone: if it still reads
    // "KEPT" afterwards, the run chose not to write and was not merely prevented.
    tree.WriteFile("open/CAT" + std::to_string(&c - cases) + ".TXT", "KEPT\r\n");
    ::chmod(catalogue.c_str(), 0666);
    // ReadFile takes a path within the tree, so the tree's own path and the slash are cut off:
    // <tree>/open/locked.db becomes open/locked.db. For the link this reads the database behind
    // it.
    const std::string before = tree.ReadFile(db.substr(tree.path().size() + 1));
    std::vector<std::string> argv = c.runAs;
    for (const std::string& a : {std::string(kBinary), std::string("--batch"), std::string("--db"),
                                 db, std::string("-o"), catalogue, tree.At("disk")}) {
      argv.push_back(a);
    }
    const CommandResult result = RunCommand(argv);
    EXPECT_EQ(result.exitStatus, 2) << result.error;
    EXPECT_NE(result.error.find(c.said), std::string::npos) << result.error;
    // Exactly one line, so the refusal is a single message with nothing before or after it.
    EXPECT_EQ(std::count(result.error.begin(), result.error.end(), '\n'), 1) << result.error;
    EXPECT_EQ(tree.ReadFile(db.substr(tree.path().size() + 1)), before);
    EXPECT_EQ(tree.ReadFile("open/CAT" + std::to_string(&c - cases) + ".TXT"), "KEPT\r\n");
  }
}

// The page of the database at `name`'s root (a table or an index).
int RootPage(const std::string& path, const std::string& name) {
  sqlite3* connection = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &connection), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(connection, "SELECT rootpage FROM sqlite_schema WHERE name = ?1", -1,
                     &statement, nullptr);
  // SQLITE_STATIC tells SQLite not to copy the text; `name` outlives the statement, which is
  // finalized below.
  sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_STATIC);
  // A name that is not in the schema gives 0, which is no valid page number, so the caller can
  // tell it from a real one.
  const int page = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
  sqlite3_finalize(statement);
  sqlite3_close(connection);
  return page;
}

// Damage that the open's quick look cannot see (one index's pages) is
// found by the question that reads them: refused as damaged, exit 2,
// nothing written; a question that does not read them is answered.
TEST(CollectionRefusalTest, DamageFoundByAQuestionIsRefusedThere) {
  TempTree tree;
  tree.MakeDirectory("disk");
  // Both members have the same content, so --dups has a pair to report and cannot end early for
  // lack of one.
  MakeArcArchive(tree.At("disk/TOOLS.ARC"), {{"LIST.COM", "list", "1988-02-15 09:30:12"},
                                             {"COPY.COM", "list", "1988-02-15 09:30:12"}});
  const std::string db = tree.At("c.db");
  ASSERT_EQ(
      Mirnovet({"--batch", "-q", "--db", db, "-o", tree.At("c.txt"), tree.At("disk")}).exitStatus,
      0);
  const int page = RootPage(db, "members_by_content");
  // Rules out 0, the name not found, and 1, the page with the file's header and the schema, whose
  // damage would already show when the file is opened.
  ASSERT_GT(page, 1);
  std::string bytes = tree.ReadFile("c.db");
  ASSERT_GE(bytes.size(), static_cast<std::size_t>(page) * 4096);
  // Pages are numbered from 1 and are taken to be 4096 bytes long: page 5 covers bytes 16384 to
  // 20479. Only the index's root page is overwritten, so the tables stay readable.
  for (std::size_t i = (page - 1) * 4096; i < static_cast<std::size_t>(page) * 4096; ++i) {
    bytes[i] = static_cast<char>(i * 7);
  }
  tree.WriteFile("c.db", bytes);

  const CommandResult dups = Mirnovet({"--db", db, "--dups"});
  EXPECT_EQ(dups.exitStatus, 2) << dups.output;
  EXPECT_NE(dups.error.find("c.db: the database is damaged"), std::string::npos) << dups.error;
  // No part of an answer may come out before the damage is met.
  EXPECT_EQ(dups.output, "");
  const CommandResult find = Mirnovet({"--db", db, "--find", "LIST.COM"});
  EXPECT_EQ(find.exitStatus, 0) << find.error;
  EXPECT_NE(find.output.find("LIST.COM"), std::string::npos) << find.output;
  // Neither question may alter the file, not even to mend it.
  EXPECT_EQ(tree.ReadFile("c.db"), bytes);
}

}  // namespace
}  // namespace mirnovet::testing
