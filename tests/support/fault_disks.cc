// The fault tests' disks on real files (faults by tmpfs mounts in a child's
// private mount namespace) and in memory (faults by MemoryFileSystem).
#include "support/fault_disks.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "platform/drives/drives.h"
#include "support/memory_file_system.h"
#include "support/temp_tree.h"

namespace mirnovet::testing {
namespace {

namespace fs = std::filesystem;

// Runs the cataloguing with a full or read-only disk acted out, on real folders or in memory
// behind one interface. A test fills the drives, sets faults and calls Run; the faults just wait
// in a map until then. With faults set, the host variant forks, mounts them in the child and
// passes the outcome back through files, while the memory variant sets them on its file systems in
// the same process. Both map drives A, C and T, make the run with RunAnsweringOneKey, and list
// what is left on T: sorted and relative to its root, so one test can check either.
const std::string kCatalogueName = "CATALOG.TXT";

// The folder of a drive: "a", "c" or "t".
std::string Folder(char drive) {
  // Takes capital letters: 'C' - 'A' + 'a' is 'c'.
  return std::string(1, static_cast<char>(drive - 'A' + 'a'));
}

// A fault waiting for the next run. On real files `kilobytes` also sizes the tmpfs of a read-only
// drive, which must have room for what the drive holds.
struct Fault {
  DiskFault kind = DiskFault::kFull;
  int kilobytes = 0;
};

// Writes `text` into the file at `path` in one write, as the files of /proc
// that set up a namespace want it.
bool WriteWhole(const char* path, const std::string& text) {
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) return false;
  // A short text stays in the stream's buffer until fclose, so a refusal by the kernel shows up
  // there rather than here.
  const bool written = std::fputs(text.c_str(), file) >= 0;
  // fclose stands first so that the file is closed even when fputs failed.
  return std::fclose(file) == 0 && written;
}

// Makes the calling process (single-threaded: a child just forked) a mount
// namespace of its own whose mounts nobody else sees. Root has the right to;
// any other user gets it in a user namespace of its own in which it is
// still itself (its user and group mapped to themselves).
bool EnterPrivateMountNamespace() {
  // Both ids are read before unshare: in a new user namespace without mappings they would read as
  // the overflow id.
  const uid_t user = ::geteuid();
  const gid_t group = ::getegid();
  if (::unshare(CLONE_NEWNS) != 0) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    // The fields are the id inside, the id outside and the length of the range: "1000 1000 1" maps
    // user 1000 to itself.
    const std::string users = std::to_string(user) + " " + std::to_string(user) + " 1\n";
    const std::string groups = std::to_string(group) + " " + std::to_string(group) + " 1\n";
    // The order matters: without privileges the kernel refuses gid_map until setgroups is denied.
    if (!WriteWhole("/proc/self/setgroups", "deny") || !WriteWhole("/proc/self/uid_map", users) ||
        !WriteWhole("/proc/self/gid_map", groups)) {
      return false;
    }
  }
  // A new namespace inherits how mounts propagate. Where / is shared, a tmpfs mounted here would
  // otherwise appear in the parent's namespace too.
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Keeps the drives as the folders a, c and t of one temporary tree. A run does not clear the
// faults, so a later run mounts them again in a new child, over whatever the folders hold by then.
class HostFaultDisks : public FaultDisks {
 public:
  HostFaultDisks() {
    for (const char drive : {'A', 'C', 'T'}) tree_.MakeDirectory(Folder(drive));
  }

  void WriteFile(char drive, const std::string& path, const std::string& bytes) override {
    tree_.WriteFile(Relative(drive, path), bytes);
  }
  void MakeDirectory(char drive, const std::string& path) override {
    tree_.MakeDirectory(Relative(drive, path));
  }
  void MakeFifo(char drive, const std::string& path) override {
    // A failed ASSERT leaves just this function; the calling test goes on.
    ASSERT_EQ(::mkfifo(At(drive, path).c_str(), 0644), 0) << path;
  }
  int Remove(char drive, const std::string& path) override {
    std::error_code error;
    if (fs::remove(At(drive, path), error)) return 0;
    // fs::remove gives false without an error when nothing was there, which is reported as ENOENT.
    return error ? error.value() : ENOENT;
  }
  std::optional<std::string> ReadFile(char drive, const std::string& path) const override {
    std::error_code error;
    // The type is checked before opening, since opening a FIFO for reading could block; a
    // directory or a missing path gives nullopt as well.
    if (!fs::is_regular_file(At(drive, path), error)) return std::nullopt;
    return tree_.ReadFile(Relative(drive, path));
  }
  bool Exists(char drive, const std::string& path) const override {
    return tree_.Exists(Relative(drive, path));
  }
  void SetFault(char drive, DiskFault fault, int kilobytes) override {
    faults_[drive] = {fault, kilobytes};
  }

  FaultRun Run(const Settings& settings, bool failing,
               const std::function<void(int)>& beforeArchive) override {
    if (faults_.empty()) return RunHere(settings, failing, beforeArchive);
    return RunWithFaults(settings, failing, beforeArchive);
  }

 private:
  // A child's exit status: no private mount namespace, or no tmpfs in it.
  static constexpr int kNoNamespace = 77;

  static std::string Relative(char drive, const std::string& path) {
    return Folder(drive) + "/" + path;
  }
  std::string At(char drive, const std::string& path) const {
    return tree_.At(Relative(drive, path));
  }

  FaultRun RunHere(const Settings& settings, bool failing,
                   const std::function<void(int)>& beforeArchive) {
    Drives drives;
    for (const char drive : {'A', 'C', 'T'}) drives.Map(drive, tree_.At(Folder(drive)));
    FaultRun run;
    run.result = RunAnsweringOneKey(drives, settings, failing, beforeArchive);
    // The catalogue and T: are read before returning, because in a child the mounted contents are
    // gone once it exits.
    run.catalogue = ReadFile('C', kCatalogueName);
    const fs::path temporary = tree_.At(Folder('T'));
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(temporary)) {
      run.temporaryFiles.push_back(entry.path().lexically_relative(temporary).generic_string());
    }
    std::ranges::sort(run.temporaryFiles);
    return run;
  }

  // Puts a tmpfs over the drive's folder, with what the folder held copied
  // in and the folder's mode; then makes it read-only when asked. Only in a
  // private mount namespace: the parent still sees the folder as it was.
  bool Mount(char drive, const Fault& fault) const {
    const std::string folder = tree_.At(Folder(drive));
    const std::string saved = tree_.At(Folder(drive) + ".saved");
    struct stat status {};
    // The mode is taken now, as the mount will hide the folder.
    if (::stat(folder.c_str(), &status) != 0) return false;
    std::error_code error;
    // The copy goes beside the folder because the tmpfs will cover what is in it.
    fs::copy(folder, saved, fs::copy_options::recursive, error);
    if (error) return false;
    char options[64];
    // Gives for example "size=64k,mode=755"; the mask drops the file type bits, and tmpfs reads
    // the mode as octal.
    std::snprintf(options, sizeof options, "size=%dk,mode=%o", fault.kilobytes,
                  static_cast<unsigned>(status.st_mode & 07777));
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options) != 0) return false;
    // Contents larger than the tmpfs make this copy fail, and the run then counts as skipped.
    fs::copy(saved, folder, fs::copy_options::recursive, error);
    // Done before the error is looked at, so that the copy, which lies in the real tree, goes away
    // either way.
    fs::remove_all(saved);
    if (error) return false;
    // Read-only comes last, since the copying needs a writable mount.
    return fault.kind != DiskFault::kReadOnly ||
           ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

  // The run in a child with the faults mounted; what it left comes back
  // through files beside the drives' folders, since the mounts go away
  // with the child.
  FaultRun RunWithFaults(const Settings& settings, bool failing,
                         const std::function<void(int)>& beforeArchive) {
    // The child works on a copy of this process's memory: what `beforeArchive` changes in captured
    // variables does not reach the parent.
    const pid_t child = ::fork();
    if (child == 0) {
      // _exit runs no destructors or exit handlers, so cleaning up the shared tree is left to the
      // parent.
      if (!EnterPrivateMountNamespace()) ::_exit(kNoNamespace);
      for (const auto& [drive, fault] : faults_) {
        if (!Mount(drive, fault)) ::_exit(kNoNamespace);
      }
      HandBack(RunHere(settings, failing, beforeArchive));
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by signal 11 gives 139, which cannot be mistaken for the skip status.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code == kNoNamespace) {
      FaultRun skipped;
      skipped.skipped = true;
      return skipped;
    }
    // The function returns a value, so an ASSERT is not possible here. After a failure TakeBack
    // still runs, and gives an empty result if the child wrote none.
    EXPECT_EQ(code, 0) << "the run's child process failed";
    return TakeBack();
  }

  void HandBack(const FaultRun& run) const {
    tree_.WriteFile("run/message", run.result.message);
    tree_.WriteFile("run/ended", run.result.ended ? "yes" : "no");
    tree_.WriteFile("run/window", run.result.window);
    // No file stands for no catalogue, which keeps that apart from an empty one.
    if (run.catalogue) tree_.WriteFile("run/catalogue", *run.catalogue);
    std::string temporary;
    // Newline ends each name, so a name holding one would come back as two.
    for (const std::string& name : run.temporaryFiles) temporary += name + "\n";
    tree_.WriteFile("run/temporary", temporary);
  }

  FaultRun TakeBack() const {
    FaultRun run;
    if (!tree_.Exists("run/ended")) return run;
    run.result.message = tree_.ReadFile("run/message");
    run.result.ended = tree_.ReadFile("run/ended") == "yes";
    run.result.window = tree_.ReadFile("run/window");
    if (tree_.Exists("run/catalogue")) run.catalogue = tree_.ReadFile("run/catalogue");
    const std::string temporary = tree_.ReadFile("run/temporary");
    for (std::size_t at = 0; at < temporary.size();) {
      // "in\nout\n" gives "in" from 0 to 2, then "out" from 3 to 6. Each name has its newline, so
      // find succeeds.
      const std::size_t end = temporary.find('\n', at);
      run.temporaryFiles.push_back(temporary.substr(at, end - at));
      at = end + 1;
    }
    // Otherwise a later run could pick up this run's files, such as a catalogue it did not leave
    // itself.
    fs::remove_all(tree_.At("run"));
    return run;
  }

  TempTree tree_;
  std::map<char, Fault> faults_;
};

// Gives each drive a file system of its own, so what fills one takes no room on another. Faults
// need no child process here, and a run is not marked skipped.
class MemoryFaultDisks : public FaultDisks {
 public:
  MemoryFaultDisks() {
    for (const char drive : {'A', 'C', 'T'}) Disk(drive).MakeDirectory(Root(drive));
  }

  void WriteFile(char drive, const std::string& path, const std::string& bytes) override {
    Disk(drive).WriteFile(Path(drive, path), bytes);
  }
  void MakeDirectory(char drive, const std::string& path) override {
    Disk(drive).MakeDirectory(Path(drive, path));
  }
  void MakeFifo(char drive, const std::string& path) override {
    Disk(drive).MakeFifo(Path(drive, path));
  }
  int Remove(char drive, const std::string& path) override {
    return Disk(drive).Remove(Path(drive, path));
  }
  std::optional<std::string> ReadFile(char drive, const std::string& path) const override {
    return Disk(drive).ReadFile(Path(drive, path));
  }
  bool Exists(char drive, const std::string& path) const override {
    return Disk(drive).Exists(Path(drive, path));
  }
  void SetFault(char drive, DiskFault fault, int kilobytes) override {
    faults_[drive] = {fault, kilobytes};
  }

  FaultRun Run(const Settings& settings, bool failing,
               const std::function<void(int)>& beforeArchive) override {
    for (const auto& [drive, fault] : faults_) {
      if (fault.kind == DiskFault::kFull) {
        // Widened before multiplying: 64 becomes 65536 bytes in 64 bits.
        Disk(drive).SetCapacity(std::uint64_t{1024} * static_cast<std::uint64_t>(fault.kilobytes));
      } else {
        // Opening for writing is the operation made to fail, with the errno of a read-only file
        // system; `kilobytes` plays no part.
        Disk(drive).Fail(Root(drive), MemoryFileSystem::Operation::kOpenForWriting, EROFS);
      }
    }
    Drives drives;
    for (const char drive : {'A', 'C', 'T'}) drives.Map(drive, Disk(drive), Root(drive));
    FaultRun run;
    run.result = RunAnsweringOneKey(drives, settings, failing, beforeArchive);
    run.catalogue = ReadFile('C', kCatalogueName);
    // The slash leaves out the root itself: "/t/temp0.$$$/in" becomes "temp0.$$$/in", the form the
    // host variant gives.
    const std::string below = Root('T') + "/";
    for (const std::string& path : temporary_.AllPaths()) {
      if (path.starts_with(below)) run.temporaryFiles.push_back(path.substr(below.size()));
    }
    std::ranges::sort(run.temporaryFiles);
    return run;
  }

 private:
  static std::string Root(char drive) { return "/" + Folder(drive); }
  static std::string Path(char drive, const std::string& path) { return Root(drive) + "/" + path; }
  MemoryFileSystem& Disk(char drive) {
    // Any letter but A and C means the temporary disk.
    return drive == 'A' ? archives_ : drive == 'C' ? catalogue_ : temporary_;
  }
  const MemoryFileSystem& Disk(char drive) const {
    return drive == 'A' ? archives_ : drive == 'C' ? catalogue_ : temporary_;
  }

  MemoryFileSystem archives_;
  MemoryFileSystem catalogue_;
  MemoryFileSystem temporary_;
  std::map<char, Fault> faults_;
};

}  // namespace

std::unique_ptr<FaultDisks> MakeHostFaultDisks() {
  return std::make_unique<HostFaultDisks>();
}

std::unique_ptr<FaultDisks> MakeMemoryFaultDisks() {
  return std::make_unique<MemoryFaultDisks>();
}

}  // namespace mirnovet::testing
