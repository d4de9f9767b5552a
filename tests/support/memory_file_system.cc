// The in-memory tree, its open files and the faults it acts out.
#include "support/memory_file_system.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace mirnovet {

// Keeps a tree as a sorted map from normalized path to shared node, so that hard links are several
// paths with one node. Listing, lookup, opening and removal pass through Enter, which runs the
// test's hook and then finds any fault set, before the tree is read. Opens hand out a Reader or
// Writer that shares the node and calls back into the file system for faults, capacity and change
// stamps, so the file system must outlive them. The calls that build the tree, such as WriteFile,
// go to Put and Link and meet neither hook nor fault.
struct MemoryFileSystem::Node {
  EntryKind kind = EntryKind::kRegular;
  std::string data;
  std::string linkTarget;
  std::time_t mtime = 0;
  std::int64_t modified = 0;
  std::uint64_t inode = 0;
  std::uint32_t permissions = 0644;
  std::uint64_t links = 0;  // names in the tree
  std::uint64_t device = 0;
  std::uint32_t owner = 0;
  std::int64_t born = 0;
  bool locked = false;
  std::optional<std::string> note;
};

namespace {

// Each file system is a volume of its own, so that no two of them hold
// files that look the same.
constexpr std::uint64_t kFirstDevice = 0x4d454d00;
// Atomic, so that file systems made on different threads still get different numbers.
std::atomic<std::uint64_t> nextDevice{kFirstDevice};
constexpr std::uint64_t kBytesFreeUnlimited = std::uint64_t{1} << 30;
// A chain of 8 links still reaches its file; a ninth gives ELOOP.
constexpr int kMaxLinks = 8;

// Expects a normalized path: "/a/b" gives "/a", "/a" gives "/", and the root is its own parent.
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// "/a/b/" and "/a//b" are "/a/b".
std::string Normal(const std::string& path) {
  // Keys of nodes_ and faults_ are in this form, so a path must pass through here before it is
  // compared with them. "." and ".." stay as they are, and an empty path becomes the root.
  std::string normal;
  for (const char c : path) {
    if (c == '/' && !normal.empty() && normal.back() == '/') continue;
    normal += c;
  }
  if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal.empty() ? "/" : normal;
}

// A directory counts as below itself. The slash test keeps "/ab" from passing as an entry of "/a".
bool IsBelow(const std::string& path, const std::string& dir) {
  if (dir == "/") return true;
  return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                         path[dir.size()] == '/');
}

EntryInfo InfoOf(const MemoryFileSystem::Node& node) {
  EntryInfo info;
  info.kind = node.kind;
  // A link's size is the length of its target, as lstat gives it.
  info.size = node.kind == EntryKind::kSymbolicLink ? node.linkTarget.size() : node.data.size();
  info.mtime = node.mtime;
  info.modified = node.modified;
  info.device = node.device;
  info.inode = node.inode;
  info.links = node.links;
  info.permissions = node.permissions;
  info.owner = node.owner;
  info.born = node.born;
  return info;
}

}  // namespace

// An open file keeps its node, as a descriptor keeps an inode: a file
// deleted or replaced while open is still read and written.
class MemoryFileSystem::Reader : public ReadHandle {
 public:
  Reader(MemoryFileSystem& owner, std::string path, std::shared_ptr<Node> node)
      : owner_(owner), path_(std::move(path)), node_(std::move(node)) {}

  int Look(EntryInfo& info) override {
    info = InfoOf(*node_);
    return 0;
  }
  std::uint64_t Size() const override { return node_->data.size(); }

  // Succeeds only when the whole buffer is filled: 4 bytes asked at offset 8 of a 10-byte file
  // copy 2 and return false. The errno of a fault is dropped here; ReadUpTo passes it on.
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    int error = 0;
    const std::int64_t got = ReadUpTo(offset, buffer, error);
    return got == static_cast<std::int64_t>(buffer.size());
  }

  // Gives -1 with `error` set on a fault, 0 at or past the end, and otherwise the bytes copied,
  // which may be fewer than asked. The data is looked at after the hook has run, so a change made
  // by the hook is what gets read.
  std::int64_t ReadUpTo(std::uint64_t offset, std::span<std::uint8_t> buffer, int& error) override {
    if (const int fault = owner_.Enter(Operation::kRead, path_)) {
      error = fault;
      return -1;
    }
    if (node_->kind != EntryKind::kRegular) return 0;  // a FIFO without a writer
    const std::string& data = node_->data;
    if (offset >= data.size()) return 0;
    const std::size_t count = std::min<std::size_t>(buffer.size(), data.size() - offset);
    std::memcpy(buffer.data(), data.data() + offset, count);
    return static_cast<std::int64_t>(count);
  }

 private:
  MemoryFileSystem& owner_;
  std::string path_;
  std::shared_ptr<Node> node_;
};

class MemoryFileSystem::Writer : public WriteHandle {
 public:
  Writer(MemoryFileSystem& owner, std::string path, std::shared_ptr<Node> node, Placement placement)
      : owner_(owner), path_(std::move(path)), node_(std::move(node)), placement_(placement) {}

  int Look(EntryInfo& info) override {
    info = InfoOf(*node_);
    return 0;
  }

  int Write(std::uint64_t offset, std::string_view data, std::size_t& written) override {
    // Cleared first, so that a write stopped by a fault reports nothing written.
    written = 0;
    if (const int fault = owner_.Enter(Operation::kWrite, path_)) return fault;
    if (node_->kind != EntryKind::kRegular) {  // a device takes it all
      written = data.size();
      return 0;
    }
    // The end is taken at each write and after the hook, so bytes that another writer added
    // meanwhile are kept and this data follows them.
    if (placement_ == Placement::kAppend) offset = node_->data.size();
    appendStart_ = offset;
    return owner_.WriteInto(*node_, offset, data, written);
  }

  // Empty until an append has got past the fault check; a writer placed otherwise never reports a
  // start.
  std::optional<std::uint64_t> LastAppendStart() const override {
    return placement_ == Placement::kAppend ? appendStart_ : std::nullopt;
  }
  // The lock lies in the node, so it is shared by every name and every open writer of the file. A
  // second TryLock by the holder itself also gets EWOULDBLOCK.
  int TryLock() override {
    if (node_->locked) return EWOULDBLOCK;
    node_->locked = true;
    holdsLock_ = true;
    return 0;
  }
  void Unlock() override {
    // Without holdsLock_, a writer whose TryLock failed would free another's lock when destroyed.
    if (holdsLock_) node_->locked = false;
    holdsLock_ = false;
  }
  ~Writer() override { Unlock(); }

  int SetPermissions(std::uint32_t mode) override {
    // Handles already open go on working, since the bits are checked only at opening.
    node_->permissions = mode & 01777;
    return 0;
  }

  // The note belongs to the node, not the path: it is seen through all hard links, and a file put
  // in this one's place starts without it.
  int WriteNote(std::string_view text) override {
    if (!owner_.notesKept_) return ENOTSUP;
    node_->note = std::string(text);
    return 0;
  }
  int ReadNote(std::string& text) override {
    if (!owner_.notesKept_) return ENOTSUP;
    if (!node_->note) return ENODATA;
    text = *node_->note;
    return 0;
  }
  int ClearNote() override {
    if (!owner_.notesKept_) return ENOTSUP;
    // A missing note is an error here too, so a caller can tell it from one that was cleared.
    if (!node_->note) return ENODATA;
    node_->note.reset();
    return 0;
  }

  int Truncate(std::uint64_t size) override {
    if (const int fault = owner_.Enter(Operation::kTruncate, path_)) return fault;
    if (node_->kind != EntryKind::kRegular) return EINVAL;
    // Growing goes through WriteInto so that the capacity holds: from 5 bytes to 8, three zeros
    // are written at offset 5. On a full volume the file may grow part of the way and the result
    // is ENOSPC.
    if (size > node_->data.size()) {
      std::size_t written = 0;
      return owner_.WriteInto(*node_, node_->data.size(),
                              std::string(size - node_->data.size(), '\0'), written);
    }
    node_->data.resize(size);
    owner_.Touch(*node_);
    return 0;
  }

  // The lock is not let go here but when the writer is destroyed.
  int Close() override { return 0; }

 private:
  MemoryFileSystem& owner_;
  std::string path_;
  std::shared_ptr<Node> node_;
  Placement placement_;
  std::optional<std::uint64_t> appendStart_;
  bool holdsLock_ = false;
};

// The root is placed by hand, before anything else: making missing parents climbs until it meets
// an entry that exists, and this is the last one it can meet.
MemoryFileSystem::MemoryFileSystem() : device_(nextDevice++) {
  auto root = std::make_shared<Node>();
  root->device = device_;
  root->kind = EntryKind::kDirectory;
  root->permissions = 0755;
  root->inode = nextInode_++;
  root->owner = user_;
  root->mtime = now_;
  nodes_["/"] = std::move(root);
}

MemoryFileSystem::~MemoryFileSystem() = default;

// Matches the name itself and follows no link, so a link is found as a link.
std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::Find(const std::string& path) const {
  const auto found = nodes_.find(Normal(path));
  return found == nodes_.end() ? nullptr : found->second;
}

// `error` is set only on failure and left alone on success, so callers must start it at 0. A link
// whose target is missing gives ENOENT, like a missing path.
std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::Resolve(const std::string& path,
                                                                  int& error) const {
  std::string at = Normal(path);
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    std::shared_ptr<Node> node = Find(at);
    if (node == nullptr) {
      error = ENOENT;
      return nullptr;
    }
    if (node->kind != EntryKind::kSymbolicLink) return node;
    // A relative target counts from the directory that holds the link, not from the root.
    at = node->linkTarget.starts_with('/') ? node->linkTarget
                                           : JoinPath(ParentOf(at), node->linkTarget);
    at = Normal(at);
  }
  error = ELOOP;
  return nullptr;
}

// The clock stands still unless a test sets it, so mtime alone would not show two changes in a
// row. The counter gives each change a number of its own.
void MemoryFileSystem::Touch(Node& node) {
  node.mtime = now_;
  node.modified = ++changes_;
}

void MemoryFileSystem::TouchParentOf(const std::string& path) {
  if (std::shared_ptr<Node> parent = Find(ParentOf(path))) Touch(*parent);
}

// Takes a new node only, as it gives it a fresh inode and the current user as owner. Parents are
// made first and so take the lower inode numbers.
std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::Put(const std::string& path,
                                                              std::shared_ptr<Node> node) {
  const std::string at = Normal(path);
  if (at != "/") MakeDirectory(ParentOf(at));
  node->inode = nextInode_++;
  node->device = device_;
  node->owner = user_;
  Touch(*node);
  // Taken after Touch, so a file not changed since it was made has equal `born` and `modified`.
  node->born = node->modified;
  Link(at, node);
  return node;
}

void MemoryFileSystem::Link(const std::string& path, std::shared_ptr<Node> node) {
  const std::string at = Normal(path);
  std::shared_ptr<Node>& place = nodes_[at];
  // What stood here loses a name before the new node gains one, so linking a node over its own
  // name leaves its count as it was. The old node lives on while a handle holds it.
  if (place != nullptr) --place->links;
  ++node->links;
  place = std::move(node);
  TouchParentOf(at);
}

void MemoryFileSystem::MakeHardLink(const std::string& path, const std::string& existing) {
  // Goes past Put, so the file keeps its inode, owner and times. Nothing happens when `existing`
  // is missing.
  if (std::shared_ptr<Node> node = Find(existing)) Link(path, std::move(node));
}

// No Writer's holdsLock_ is set, so closing a writer does not free a lock held this way.
void MemoryFileSystem::HoldLock(const std::string& path, bool held) {
  if (std::shared_ptr<Node> node = Find(path)) node->locked = held;
}

void MemoryFileSystem::MakeDirectory(const std::string& path) {
  const std::string at = Normal(path);
  // An entry of any kind already here is left untouched, with its inode and times.
  if (Find(at) != nullptr) return;
  auto node = std::make_shared<Node>();
  node->kind = EntryKind::kDirectory;
  node->permissions = 0755;
  Put(at, std::move(node));
}

// The capacity is not checked, so a test can fill the volume beyond it. Handles open on the old
// file keep the old contents.
void MemoryFileSystem::WriteFile(const std::string& path, std::string contents) {
  auto node = std::make_shared<Node>();
  node->data = std::move(contents);
  Put(path, std::move(node));
}

void MemoryFileSystem::MakeFifo(const std::string& path) {
  auto node = std::make_shared<Node>();
  node->kind = EntryKind::kFifo;
  Put(path, std::move(node));
}

void MemoryFileSystem::MakeSymbolicLink(const std::string& path, const std::string& target) {
  auto node = std::make_shared<Node>();
  node->kind = EntryKind::kSymbolicLink;
  // The target is stored as given and not looked up, so links to nothing and loops can be built.
  node->linkTarget = target;
  node->permissions = 0777;
  Put(path, std::move(node));
}

void MemoryFileSystem::SetPermissions(const std::string& path, std::uint32_t permissions) {
  if (std::shared_ptr<Node> node = Find(path)) node->permissions = permissions & 01777;
}

void MemoryFileSystem::SetOwner(const std::string& path, std::uint32_t owner) {
  if (std::shared_ptr<Node> node = Find(path)) node->owner = owner;
}

std::optional<std::string> MemoryFileSystem::NoteOf(const std::string& path) const {
  const std::shared_ptr<Node> node = Find(path);
  return node == nullptr ? std::nullopt : node->note;
}

// Reads past permissions, faults and hook, so a test can check contents while faults are set. A
// link is not followed and gives nullopt.
std::optional<std::string> MemoryFileSystem::ReadFile(const std::string& path) const {
  const std::shared_ptr<Node> node = Find(path);
  if (node == nullptr || node->kind != EntryKind::kRegular) return std::nullopt;
  return node->data;
}

bool MemoryFileSystem::Exists(const std::string& path) const {
  return Find(path) != nullptr;
}

std::vector<std::string> MemoryFileSystem::AllPaths() const {
  std::vector<std::string> paths;
  for (const auto& [path, node] : nodes_) paths.push_back(path);
  return paths;
}

void MemoryFileSystem::Fail(const std::string& path, Operation operation, int error) {
  // The path need not exist: a fault can wait for a file that is made later.
  const auto key = std::make_pair(Normal(path), operation);
  if (error == 0) {
    faults_.erase(key);
  } else {
    faults_[key] = error;
  }
}

int MemoryFileSystem::FaultOf(Operation operation, const std::string& path) const {
  const std::string at = Normal(path);
  // A directory sorts before what lies below it, so its fault wins: with EIO on "/d" and EACCES on
  // "/d/f" for the same operation, "/d/f" gets EIO.
  for (const auto& [key, error] : faults_) {
    if (key.second == operation && IsBelow(at, key.first)) return error;
  }
  return 0;
}

int MemoryFileSystem::Enter(Operation operation, const std::string& path) {
  // The hook comes before the fault is looked up, so a fault it sets or takes back counts for this
  // very operation.
  if (hook_) hook_(operation, Normal(path));
  return FaultOf(operation, path);
}

std::uint64_t MemoryFileSystem::Used() const {
  std::uint64_t used = 0;
  for (const auto& [path, node] : nodes_) used += node->data.size();
  return used;
}

// Only growth counts against the capacity, so overwriting works on a full volume. With capacity 10
// and one file of 6 bytes, writing 8 at offset 4 would grow it by 6 where 4 fit: 6 bytes are
// written, the file ends at 10, and the result is ENOSPC.
int MemoryFileSystem::WriteInto(Node& node, std::uint64_t offset, std::string_view data,
                                std::size_t& written) {
  const std::uint64_t end = offset + data.size();
  const std::uint64_t growth = end > node.data.size() ? end - node.data.size() : 0;
  int failure = 0;
  if (capacity_ && growth > 0) {
    const std::uint64_t used = Used();
    // `used` can be above the capacity, and the plain difference would wrap round to a huge
    // number.
    const std::uint64_t room = used >= *capacity_ ? 0 : *capacity_ - used;
    if (growth > room) {
      // What fits is written, as a disk that fills up mid-write does.
      const std::uint64_t fits =
          node.data.size() + room > offset ? node.data.size() + room - offset : 0;
      data = data.substr(0, static_cast<std::size_t>(fits));
      failure = ENOSPC;
    }
  }
  if (!data.empty()) {
    // A gap between the old end and `offset` is filled with zeros. The string must grow first,
    // because replace throws when it starts past the end.
    if (node.data.size() < offset + data.size()) node.data.resize(offset + data.size(), '\0');
    node.data.replace(offset, data.size(), data);
  }
  written = data.size();
  Touch(node);
  return failure;
}

// Appends to `items` without clearing it, in byte order of the names.
int MemoryFileSystem::ListDirectory(const std::string& path, std::vector<DirectoryItem>& items) {
  if (const int fault = Enter(Operation::kList, path)) return fault;
  int error = 0;
  const std::shared_ptr<Node> dir = Resolve(path, error);
  if (dir == nullptr) return error;
  if (dir->kind != EntryKind::kDirectory) return ENOTDIR;
  // Without search permission its names lead to nothing that can be looked at.
  if ((dir->permissions & 0444) == 0 || (dir->permissions & 0111) == 0) return EACCES;
  const std::string at = Normal(path);
  const std::string prefix = at == "/" ? "/" : at + "/";
  // Paths with one prefix stand together in the map, so the walk starts at the first and stops at
  // the first that differs. "/d-x" does not fall within "/d/".
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    const std::string name = it->first.substr(prefix.size());
    // The empty name is the root meeting its own prefix; a slash in the name marks an entry deeper
    // down.
    if (name.empty() || name.find('/') != std::string::npos) continue;
    EntryInfo info;
    // Each entry passes through Enter again, as a lookup. A fault set for that strikes both calls,
    // and the name is still listed, with `info` as it was constructed.
    if (LookUp(it->first, info, Links::kFollow) != 0) {
      LookUp(it->first, info, Links::kKeep);  // a link that leads nowhere
    }
    items.push_back({name, info});
  }
  return 0;
}

int MemoryFileSystem::LookUp(const std::string& path, EntryInfo& info, Links links) {
  if (const int fault = Enter(Operation::kLookUp, path)) return fault;
  int error = 0;
  const std::shared_ptr<Node> node = links == Links::kFollow ? Resolve(path, error) : Find(path);
  // Find leaves `error` at 0 when it finds nothing, while Resolve has set its own.
  if (node == nullptr) return error == 0 ? ENOENT : error;
  info = InfoOf(*node);
  return 0;
}

std::unique_ptr<ReadHandle> MemoryFileSystem::OpenForReading(const std::string& path, int& error) {
  return OpenReading(path, Links::kFollow, error);
}

std::unique_ptr<ReadHandle> MemoryFileSystem::OpenForReadingNoLink(const std::string& path,
                                                                   int& error) {
  return OpenReading(path, Links::kKeep, error);
}

std::unique_ptr<ReadHandle> MemoryFileSystem::OpenReading(const std::string& path, Links links,
                                                          int& error) {
  error = Enter(Operation::kOpenForReading, path);
  if (error != 0) return nullptr;
  // Checked before the link is followed, so that even a link to nothing gives ELOOP and not
  // ENOENT.
  if (const std::shared_ptr<Node> named = Find(path);
      links == Links::kKeep && named != nullptr && named->kind == EntryKind::kSymbolicLink) {
    error = ELOOP;
    return nullptr;
  }
  const std::shared_ptr<Node> node = Resolve(path, error);
  if (node == nullptr) return nullptr;
  // A read bit for anyone is enough; the owner is not compared with user_.
  if ((node->permissions & 0444) == 0) {
    error = EACCES;
    return nullptr;
  }
  return std::make_unique<Reader>(*this, Normal(path), node);
}

std::unique_ptr<WriteHandle> MemoryFileSystem::OpenForWriting(const std::string& path,
                                                              Creation creation,
                                                              Placement placement, int& error,
                                                              std::uint32_t mode) {
  // This caller is not told whether the file was made.
  bool made = false;
  return Open(path, creation, placement, error, mode, Links::kFollow, made);
}

std::unique_ptr<WriteHandle> MemoryFileSystem::OpenOwnForWriting(const std::string& path,
                                                                 Creation creation,
                                                                 Placement placement, int& error,
                                                                 bool& made, std::uint32_t mode) {
  return Open(path, creation, placement, error, mode, Links::kKeep, made);
}

// Refusals come in a fixed order: write protection, a fault, a link that may not be followed, a
// missing file or parent, then the kind and permissions of what was found. The hook is not called
// on a write-protected volume.
std::unique_ptr<WriteHandle> MemoryFileSystem::Open(const std::string& path, Creation creation,
                                                    Placement placement, int& error,
                                                    std::uint32_t mode, Links links, bool& made) {
  made = false;
  if (writeProtected_) {
    error = kWriteProtectError;
    return nullptr;
  }
  error = Enter(Operation::kOpenForWriting, path);
  if (error != 0) return nullptr;
  std::shared_ptr<Node> node = Resolve(path, error);
  // O_NOFOLLOW: a link at the last component is not gone through.
  if (links == Links::kKeep) {
    // Comes before the creation below, which would otherwise take a link to nothing for a missing
    // file.
    if (const std::shared_ptr<Node> named = Find(path);
        named != nullptr && named->kind == EntryKind::kSymbolicLink) {
      error = ELOOP;
      return nullptr;
    }
  }
  if (node == nullptr && error == ENOENT && creation == Creation::kCreate) {
    // Put would make a missing parent, so it must be refused here.
    const std::shared_ptr<Node> parent = Find(ParentOf(Normal(path)));
    if (parent == nullptr || parent->kind != EntryKind::kDirectory) {
      error = parent == nullptr ? ENOENT : ENOTDIR;
      return nullptr;
    }
    if ((parent->permissions & 0222) == 0) {
      error = EACCES;
      return nullptr;
    }
    node = std::make_shared<Node>();
    node->permissions = mode & 0777;
    Put(path, node);
    // Resolve left ENOENT here, which would otherwise reach the caller along with a good handle.
    error = 0;
    made = true;
    Enter(Operation::kMade, path);  // a racer may act before the caller looks
  }
  if (node == nullptr) return nullptr;
  if (node->kind == EntryKind::kDirectory) {
    error = EISDIR;
    return nullptr;
  }
  if (node->kind == EntryKind::kFifo) {
    error = ENXIO;  // no reader, and opening does not wait for one
    return nullptr;
  }
  if ((node->permissions & 0222) == 0) {
    error = EACCES;
    return nullptr;
  }
  // An existing file keeps its contents; opening never cuts it short. If the hook swapped the
  // entry at kMade, the writer still holds the node made above.
  return std::make_unique<Writer>(*this, Normal(path), node, placement);
}

int MemoryFileSystem::Remove(const std::string& path) {
  if (writeProtected_) return kWriteProtectError;
  if (const int fault = Enter(Operation::kRemove, path)) return fault;
  // The fault on the parent is asked through FaultOf, not Enter, so the hook sees one call for
  // each removal.
  const std::string at = Normal(path);
  // A directory that files cannot be made in cannot lose them either.
  if (const int fault = FaultOf(Operation::kOpenForWriting, ParentOf(at))) return fault;
  // Searched only after the hook, which may have removed or replaced the entry. A link is removed
  // itself, not its target.
  const auto found = nodes_.find(at);
  if (found == nodes_.end()) return ENOENT;
  if (found->second->kind == EntryKind::kDirectory) return EISDIR;
  const std::shared_ptr<Node> parent = Find(ParentOf(at));
  if (parent != nullptr && (parent->permissions & 0222) == 0) return EACCES;
  // Open handles keep the node, and their Look then shows one link fewer, 0 when this was the last
  // name.
  --found->second->links;
  nodes_.erase(found);
  TouchParentOf(at);
  return 0;
}

// Follows links, but calls no hook and heeds no fault. One search bit for anyone is enough.
bool MemoryFileSystem::CanEnter(const std::string& path) {
  int error = 0;
  const std::shared_ptr<Node> node = Resolve(path, error);
  return node != nullptr && node->kind == EntryKind::kDirectory && (node->permissions & 0111) != 0;
}

std::optional<std::uint64_t> MemoryFileSystem::BytesFree(const std::string&) {
  // Without a capacity the volume reports 1,073,741,824 bytes free, however much it holds.
  if (!capacity_) return kBytesFreeUnlimited;
  const std::uint64_t used = Used();
  return used >= *capacity_ ? 0 : *capacity_ - used;
}

std::optional<std::string> MemoryFileSystem::VolumeLabel(const std::string& path) {
  // Just the root bears the label; any other directory has none.
  return Normal(path) == "/" ? label_ : std::nullopt;
}

}  // namespace mirnovet
