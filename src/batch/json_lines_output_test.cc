#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <future>
#include <string>

#include "batch/collection_recorder.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

int OpenForAppending(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

// What a killed run left: a last line without its end, kept and ended
// before the next run's lines; a file that ends whole gets nothing more.
TEST(JsonLinesOutputTest, AnUnendedLastLineIsEndedBeforeMoreAreAdded) {
  const testing::TempTree tree;
  const struct {
    std::string before, expected;
  } cases[] = {
      {"{\"disk\":\"a\"}\n{\"member\":\"CU",
       "{\"disk\":\"a\"}\n{\"member\":\"CU\n{\"disk\":\"b\"}\n"},
      {"{\"disk\":\"a\"}\n", "{\"disk\":\"a\"}\n{\"disk\":\"b\"}\n"},
      {"", "{\"disk\":\"b\"}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    tree.WriteFile("out.json", c.before);
    const int descriptor = OpenForAppending(tree.At("out.json"));
    ASSERT_GE(descriptor, 0);
    {
      JsonLinesOutput output(descriptor);
      EXPECT_TRUE(output.Write("{\"disk\":\"b\"}\n"));
      EXPECT_TRUE(output.Flush());
    }
    ::close(descriptor);
    EXPECT_EQ(tree.ReadFile("out.json"), c.expected);
  }
}

// Another program holding the file's lock is waited for, and told; the
// lines go out once it lets go. The lock is let go only after the word.
TEST(JsonLinesOutputTest, WaitsForTheLockWhileAnotherHoldsIt) {
  const testing::TempTree tree;
  tree.WriteFile("out.json", "");
  const int holder = ::open(tree.At("out.json").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  const int descriptor = OpenForAppending(tree.At("out.json"));
  ASSERT_GE(descriptor, 0);
  std::promise<void> waiting;
  JsonLinesOutput output(descriptor, [&waiting] { waiting.set_value(); });
  EXPECT_TRUE(output.Write("{\"disk\":\"b\"}\n"));
  std::future<bool> flushed = std::async(std::launch::async, [&output] { return output.Flush(); });
  waiting.get_future().wait();
  EXPECT_EQ(tree.ReadFile("out.json"), "");
  ::flock(holder, LOCK_UN);
  ::close(holder);
  EXPECT_TRUE(flushed.get());
  ::close(descriptor);
  EXPECT_EQ(tree.ReadFile("out.json"), "{\"disk\":\"b\"}\n");
}

}  // namespace
}  // namespace mirnovet
