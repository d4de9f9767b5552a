#include "collection/snapshot_readers.h"

#include <gtest/gtest.h>

#include "collection/disk_writer.h"
#include "support/sample_collection.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::OpenForWriting;
using testing::SampleDisk;
using testing::TempTree;
using testing::WriteSampleDisk;

std::int64_t Members(sqlite3* connection) {
  Statement count(connection, "SELECT count(*) FROM members");
  return count.Step() ? count.Int(0) : -1;
}

const SampleDisk kFirst{"one.img", "", {{"\\", "A.ARC", {{"A.TXT", 5, 1}, {"B.TXT", 6, 2}}}}};
const SampleDisk kSecond{"two.img", "", {{"\\", "B.ARC", {{"C.TXT", 7, 3}}}}};

// A disk committed by another writer while the readers read is seen by
// none of them, the collection's own connection included, until they end.
TEST(SnapshotReadersTest, EveryReaderSeesTheCollectionAsItWasWhenTheyBegan) {
  TempTree tree;
  std::unique_ptr<Collection> questions = OpenForWriting(tree.At("c.db"));
  std::unique_ptr<Collection> writing = OpenForWriting(tree.At("c.db"));
  ASSERT_NE(questions, nullptr);
  ASSERT_NE(writing, nullptr);
  DiskWriter writer(*writing);
  ASSERT_FALSE(WriteSampleDisk(writer, kFirst));
  {
    const SnapshotReaders readers(*questions, 3);
    ASSERT_EQ(readers.connections().size(), 4u);
    EXPECT_EQ(readers.connections().front(), questions->connection());
    ASSERT_FALSE(WriteSampleDisk(writer, kSecond));
    for (sqlite3* connection : readers.connections()) EXPECT_EQ(Members(connection), 2);
  }
  EXPECT_EQ(Members(questions->connection()), 3);
}

// The collection's own connection in a transaction of its own: no readers,
// and its transaction is left as it was.
TEST(SnapshotReadersTest, NoneBesideAConnectionAlreadyInATransaction) {
  TempTree tree;
  std::unique_ptr<Collection> collection = OpenForWriting(tree.At("c.db"));
  ASSERT_NE(collection, nullptr);
  ASSERT_FALSE(Execute(collection->connection(), "BEGIN"));
  {
    const SnapshotReaders readers(*collection, 2);
    EXPECT_TRUE(readers.connections().empty());
  }
  EXPECT_EQ(sqlite3_get_autocommit(collection->connection()), 0);
  EXPECT_FALSE(Execute(collection->connection(), "COMMIT"));
}

}  // namespace
}  // namespace mirnovet
