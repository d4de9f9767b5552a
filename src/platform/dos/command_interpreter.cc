// The in-process command interpreter and its two built-in commands.
#include "platform/dos/command_interpreter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/arc_lister.h"
#include "platform/dos/dir_command.h"
#include "platform/dos/output_spill.h"
#include "platform/files/host_file_system.h"
#include "platform/process/exit_cleanup.h"

namespace mirnovet {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Only one '>' and no '<' or '|': so no typed text can reach a second file.
bool IsRefused(std::string_view line) {
  std::size_t redirections = 0;
  for (char c : line) {
    if (c == '<' || c == '|') return true;
    if (c == '>') ++redirections;
  }
  return redirections > 1;
}

// Where the " /w" switch of dir begins (a "/w" at the start, or after a
// blank, followed by a blank or the end); npos when there is none.
std::size_t FindWideSwitch(std::string_view arguments) {
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] != '/' || Lower(arguments[i + 1]) != 'w') continue;
    const bool startsWord = i == 0 || IsBlank(arguments[i - 1]);
    const bool endsWord = i + 2 == arguments.size() || IsBlank(arguments[i + 2]);
    if (startsWord && endsWord) return i;
  }
  return std::string_view::npos;
}

// Writes a command's output from the start of the file as it comes, and
// cuts the file to what was written at the end, when it was longer. The
// file is not opened with O_TRUNC: on ext4, a file truncated to nothing is
// flushed to the disk on close, which made every command of a long run wait
// for the disk (about 0.2 ms against 15 us). After a failed write the rest of the output is
// dropped; the failure is what Finish reports.
class RedirectionWriter {
 public:
  // `sizeBefore` is the file's length as it was opened.
  RedirectionWriter(WriteHandle& file, std::uint64_t sizeBefore)
      : file_(file), sizeBefore_(sizeBefore) {}

  void Write(std::string_view data) {
    if (failure_ != 0 || data.empty()) return;
    std::size_t written = 0;
    failure_ = file_.Write(offset_, data, written);
    offset_ += written;
  }

  // 0 when all of the output is in the file and the file closed.
  int Finish() {
    // A file no longer than what was written needs no cut: the cut is the
    // dearest call of the command on ext4, and a run writes the same file
    // once per archive. Only a regular file has a length to cut; anything
    // else answers EINVAL, which is no failure of the command.
    if (sizeBefore_ > offset_ || failure_ != 0) {
      if (const int cut = file_.Truncate(offset_); cut != 0 && cut != EINVAL && failure_ == 0) {
        failure_ = cut;
      }
    }
    if (const int closed = file_.Close(); failure_ == 0) failure_ = closed;
    return failure_;
  }

 private:
  WriteHandle& file_;
  std::uint64_t sizeBefore_;
  std::uint64_t offset_ = 0;
  int failure_ = 0;
};

}  // namespace

void CommandInterpreter::Run(std::string_view commandLine) {
  screen_.BeginExternalCommand();
  RunLine(commandLine);
  screen_.EndExternalCommand();
}

void CommandInterpreter::RunLine(std::string_view commandLine) {
  redirectionError_.clear();
  redirectionFile_.reset();
  unreadableDirectory_.clear();
  // A refused line and a redirection that cannot be used print nothing
  // here: the caller names the file it asked for and the reason, so that the
  // user reads one message, not a DOS one and then the program's own.
  refused_ = IsRefused(commandLine);
  if (refused_) return;
  const std::size_t arrow = commandLine.find('>');
  // One buffer serves every command, so that a run's listings are not each
  // grown from nothing; one that grew large for the screen is let go.
  std::string& out = output_;
  out.clear();
  if (out.capacity() > 2 * kOutputChunk) std::string().swap(out);
  if (arrow == std::string_view::npos) {
    const std::string message = Execute(commandLine, out, nullptr);
    PrintOutput(out);
    if (!message.empty()) screen_.PrintLine(message);
    return;
  }
  // The file is made (or found) before the command runs, so that a name
  // that cannot be written stops the command, as on DOS.
  const std::string_view dosName = Trim(commandLine.substr(arrow + 1));
  int error = 0;
  std::string refusal;
  std::unique_ptr<WriteHandle> file = OpenRedirection(dosName, error, refusal);
  if (file == nullptr) {
    redirectionError_ = refusal.empty() ? DescribeFileError(error) : refusal;
    return;
  }
  RedirectionWriter writer(*file, redirectionFile_->size);
  const OutputSpill spill = [&writer](std::string& text) {
    writer.Write(text);
    text.clear();
  };
  const std::string message = Execute(commandLine.substr(0, arrow), out, &spill);
  writer.Write(out);
  if (const int failure = writer.Finish(); failure != 0) {
    redirectionError_ = DescribeFileError(failure);
  }
  if (!message.empty()) screen_.PrintLine(message);
}

std::string CommandInterpreter::Execute(std::string_view command, std::string& out,
                                        const OutputSpill* spill) {
  command = Trim(command);
  if (command.empty()) return "";
  std::size_t wordEnd = 0;
  while (wordEnd < command.size() && !IsBlank(command[wordEnd]) && command[wordEnd] != '/') {
    ++wordEnd;
  }
  const std::string_view word = command.substr(0, wordEnd);
  const std::string_view arguments = command.substr(wordEnd);
  if (EqualsIgnoringCase(word, "dir")) return RunDirCommand(arguments, out, spill);
  if (EqualsIgnoringCase(word, "pkarc")) return RunPkarcCommand(arguments, out, spill);
  return std::string{kBadCommand};
}

std::string CommandInterpreter::RunDirCommand(std::string_view arguments, std::string& out,
                                              const OutputSpill* spill) {
  arguments = Trim(arguments);
  const std::size_t wide = FindWideSwitch(arguments);
  const std::string_view path = Trim(arguments.substr(0, wide));
  int readError = 0;
  std::string message =
      RunDir(drives_, path, wide == std::string_view::npos ? DirForm::kNormal : DirForm::kWide, out,
             spill, &readError);
  if (readError != 0) unreadableDirectory_ = DescribeFileError(readError);
  return message;
}

std::string CommandInterpreter::RunPkarcCommand(std::string_view arguments, std::string& out,
                                                const OutputSpill* spill) {
  arguments = Trim(arguments);
  if (arguments.empty() || Lower(arguments[0]) != 'v' ||
      (arguments.size() > 1 && !IsBlank(arguments[1]))) {
    return "pkarc: only the v command is built in";
  }
  const std::string_view archive = Trim(arguments.substr(1));
  // An archive that is not found keeps its name as written, so that the
  // lister reports it as missing.
  const std::optional<ResolvedPath> path =
      drives_.Resolve(archive, ResolveMode::kCreate, Freshness::kListingWillDo);
  if (path) {
    WriteArcListing(*path->files, path->hostPath, archive, out, path->kind, spill, formats_);
  } else {
    WriteArcListing(HostFileSystem(), std::string{}, archive, out);
  }
  return "";
}

namespace {

// "C:\CAT\temp1.$$$": a name that means the same whatever the current
// directories are.
bool IsAbsolute(std::string_view dosName) {
  return dosName.size() >= 3 && dosName[1] == ':' && (dosName[2] == '\\' || dosName[2] == '/');
}

}  // namespace

std::string CommandInterpreter::RefusalOf(const FileSystem& files, const EntryInfo& info,
                                          bool made) const {
  switch (info.kind) {
    case EntryKind::kRegular:
      break;
    case EntryKind::kSymbolicLink:
      return "a symbolic link, which is never followed";
    case EntryKind::kFifo:
      return "a FIFO, not a file of this program";
    case EntryKind::kDevice:
      return "a device, not a file of this program";
    case EntryKind::kDirectory:  // named by its errno, as a failed open would
    case EntryKind::kOther:
      return "not a regular file";
  }
  // Another user's file is never the program's, whoever runs it: writing
  // it would hand that user every listing, or take theirs for this disk's.
  if (const std::optional<std::uint32_t> user = files.User();
      user && info.owner && *info.owner != *user) {
    return std::string(kOtherUsersFile);
  }
  if (info.links != 1) return "a file with other names (hard links)";
  // A file this very open made is new: one with the catalogue's number
  // is no catalogue, but a number freed by the catalogue's deletion and
  // given again.
  if (!made && protected_ && info.SameFileAs(*protected_)) return "it is the catalogue file";
  return "";
}

namespace {

// Takes away the file an open just made, when it is still the one under
// `hostPath`: a file refused after its making is not left behind.
void RemoveMade(FileSystem& files, const std::string& hostPath, const EntryInfo& made) {
  EntryInfo found;
  if (files.LookUp(hostPath, found, FileSystem::Links::kKeep) == 0 &&
      found.kind == EntryKind::kRegular && found.SameFileAs(made)) {
    files.Remove(hostPath);
  }
}

}  // namespace

// Looked at before it is opened, so that a link, a FIFO, a device or
// another user's file is not even opened; looked at again on the open
// file, so that one swapped in between is never written. A file the open
// made is readable by the user alone: a listing names every file of a disk.
std::unique_ptr<WriteHandle> CommandInterpreter::OpenOwnFile(FileSystem& files,
                                                             const std::string& hostPath,
                                                             Creation creation, int& error,
                                                             std::string& refusal) {
  EntryInfo found;
  if (const int looked = files.LookUp(hostPath, found, FileSystem::Links::kKeep); looked != 0) {
    if (looked != ENOENT || creation == Creation::kMustExist) {
      error = looked;
      return nullptr;
    }
  } else if (found.kind == EntryKind::kDirectory) {
    error = EISDIR;
    return nullptr;
  } else if (refusal = RefusalOf(files, found, false); !refusal.empty()) {
    return nullptr;
  }
  bool made = false;
  std::unique_ptr<WriteHandle> file =
      files.OpenOwnForWriting(hostPath, creation, Placement::kAtOffset, error, made, 0600);
  if (file == nullptr) {
    // What came in place of the file looked at: a link, or a FIFO without
    // a reader.
    EntryInfo came;
    came.kind = error == ELOOP ? EntryKind::kSymbolicLink : EntryKind::kFifo;
    if (error == ELOOP || error == ENXIO) refusal = RefusalOf(files, came, false);
    return nullptr;
  }
  EntryInfo opened;
  if (const int looked = file->Look(opened); looked != 0) {
    error = looked;
  } else if (opened.kind == EntryKind::kDirectory) {
    error = EISDIR;
  } else if (refusal = RefusalOf(files, opened, made); refusal.empty()) {
    // One of the user's own left open to others (by an older run, or by
    // hand) is theirs no longer once it is written.
    if ((opened.permissions & 0077) != 0 && file->SetPermissions(0600) == 0) {
      opened.permissions = 0600;
    }
    redirectionFile_ = opened;
    // From now on the file is the program's own: a signal that ends the
    // program while the command runs may remove it, and only it.
    if (files.HoldsHostPaths()) IdentifyTemporaryFile(hostPath, opened.device, opened.inode);
    return file;
  }
  file->Close();
  if (made) RemoveMade(files, hostPath, opened);
  return nullptr;
}

std::unique_ptr<WriteHandle> CommandInterpreter::OpenRedirection(std::string_view dosName,
                                                                 int& error, std::string& refusal) {
  error = ENOENT;  // the reason when there is no name or no such directory
  if (dosName.empty()) return nullptr;
  // A run sends every archive's listing to the same file: the host path
  // found the last time is used while that file is there. Once it is gone
  // the name is looked up again, as the caller that reads the file does: a
  // name that now leads elsewhere must not bring the old file back.
  if (dosName == lastRedirection_ && lastRedirectionFiles_ != nullptr) {
    std::unique_ptr<WriteHandle> file = OpenOwnFile(*lastRedirectionFiles_, lastRedirectionHost_,
                                                    Creation::kMustExist, error, refusal);
    if (file != nullptr || !refusal.empty() || error != ENOENT) return file;
  }
  const std::optional<ResolvedPath> path = drives_.Resolve(dosName, ResolveMode::kCreate);
  if (!path) {
    error = ENOENT;
    return nullptr;
  }
  std::unique_ptr<WriteHandle> file =
      OpenOwnFile(*path->files, path->hostPath, Creation::kCreate, error, refusal);
  if (file != nullptr && IsAbsolute(dosName)) {
    lastRedirection_ = dosName;
    lastRedirectionHost_ = path->hostPath;
    lastRedirectionFiles_ = path->files;
  }
  return file;
}

void CommandInterpreter::PrintOutput(std::string_view out) {
  while (!out.empty()) {
    std::size_t end = out.find('\n');
    if (end == std::string_view::npos) end = out.size();
    std::string_view line = out.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    screen_.PrintLine(line);
    out.remove_prefix(std::min(end + 1, out.size()));
  }
}

}  // namespace mirnovet
