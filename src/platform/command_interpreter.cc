// The in-process command interpreter and its two built-in commands.
#include "platform/command_interpreter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/arc_lister.h"
#include "platform/dir_command.h"
#include "platform/host_file_system.h"
#include "platform/write_all.h"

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

// Writes `data` from the start of the file, in one write() as a rule, and
// cuts the file to what was written. The file is not opened with O_TRUNC:
// on ext4, a file truncated to nothing is flushed to the disk on close,
// which made every command of a long run wait for the disk (about 0.2 ms
// against 15 us). A failed write leaves what was written and gives the
// errno; 0 when all is written.
int ReplaceContent(WriteHandle& file, std::string_view data) {
  // A file no longer than what is written needs no cut: the cut is the
  // dearest call of the command on ext4, and a run writes the same file
  // once per archive. One that cannot be looked at is cut all the same.
  EntryInfo before;
  const bool mayBeLonger = file.Look(before) != 0 || before.size > data.size();
  std::size_t written = 0;
  int failure = file.Write(0, data, written);
  // Only a regular file has a length to cut; anything else (a device, a
  // FIFO) answers EINVAL, which is no failure of the command.
  if (const int cut = mayBeLonger || written != data.size() ? file.Truncate(written) : 0;
      cut != 0 && cut != EINVAL && failure == 0) {
    failure = cut;
  }
  if (const int closed = file.Close(); failure == 0) failure = closed;
  return failure;
}

}  // namespace

void CommandInterpreter::Run(std::string_view commandLine) {
  screen_.BeginExternalCommand();
  RunLine(commandLine);
  screen_.EndExternalCommand();
}

void CommandInterpreter::RunLine(std::string_view commandLine) {
  redirectionError_.clear();
  refused_ = IsRefused(commandLine);
  if (refused_) {
    screen_.PrintLine(kRefused);
    return;
  }
  const std::size_t arrow = commandLine.find('>');
  std::unique_ptr<WriteHandle> file;
  if (arrow != std::string_view::npos) {
    // The file is made (or found) before the command runs, so that a name
    // that cannot be written stops the command, as on DOS.
    int error = 0;
    file = OpenRedirection(Trim(commandLine.substr(arrow + 1)), error);
    if (file == nullptr) {
      redirectionError_ = DescribeFileError(error);
      screen_.PrintLine(kCreationError);
      return;
    }
  }
  std::string out;
  const std::string message = Execute(commandLine.substr(0, arrow), out);
  if (file != nullptr) {
    if (const int failure = ReplaceContent(*file, out); failure != 0) {
      redirectionError_ = DescribeFileError(failure);
      screen_.PrintLine(kWriteError);
    }
  } else {
    PrintOutput(out);
  }
  if (!message.empty()) screen_.PrintLine(message);
}

std::string CommandInterpreter::Execute(std::string_view command, std::string& out) {
  command = Trim(command);
  if (command.empty()) return "";
  std::size_t wordEnd = 0;
  while (wordEnd < command.size() && !IsBlank(command[wordEnd]) && command[wordEnd] != '/') {
    ++wordEnd;
  }
  const std::string_view word = command.substr(0, wordEnd);
  const std::string_view arguments = command.substr(wordEnd);
  if (EqualsIgnoringCase(word, "dir")) return RunDirCommand(arguments, out);
  if (EqualsIgnoringCase(word, "pkarc")) return RunPkarcCommand(arguments, out);
  return std::string{kBadCommand};
}

std::string CommandInterpreter::RunDirCommand(std::string_view arguments, std::string& out) {
  arguments = Trim(arguments);
  const std::size_t wide = FindWideSwitch(arguments);
  const std::string_view path = Trim(arguments.substr(0, wide));
  return RunDir(drives_, path, wide == std::string_view::npos ? DirForm::kNormal : DirForm::kWide,
                out);
}

std::string CommandInterpreter::RunPkarcCommand(std::string_view arguments, std::string& out) {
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
    WriteArcListing(*path->files, path->hostPath, archive, out, path->kind);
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

std::unique_ptr<WriteHandle> CommandInterpreter::OpenRedirection(std::string_view dosName,
                                                                 int& error) {
  error = ENOENT;  // the reason when there is no name or no such directory
  if (dosName.empty()) return nullptr;
  // A run sends every archive's listing to the same file: the host path
  // found the last time is used while that file is there. Once it is gone
  // the name is looked up again, as the caller that reads the file does: a
  // name that now leads elsewhere must not bring the old file back.
  // A file that is opened never waits: a FIFO without a reader fails at once.
  if (dosName == lastRedirection_ && lastRedirectionFiles_ != nullptr) {
    std::unique_ptr<WriteHandle> file = lastRedirectionFiles_->OpenForWriting(
        lastRedirectionHost_, Creation::kMustExist, Placement::kAtOffset, error);
    if (file != nullptr) return file;
  }
  const std::optional<ResolvedPath> path = drives_.Resolve(dosName, ResolveMode::kCreate);
  if (!path) {
    error = ENOENT;
    return nullptr;
  }
  std::unique_ptr<WriteHandle> file =
      path->files->OpenForWriting(path->hostPath, Creation::kCreate, Placement::kAtOffset, error);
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
