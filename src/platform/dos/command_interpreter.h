// The in-process command interpreter: runs the command lines the program
// builds ("dir ...", "pkarc v ...") with at most one '>' redirection. It
// never starts a host shell or any host program.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/archives/archive_formats.h"
#include "platform/dos/command_output.h"
#include "platform/dos/output_spill.h"
#include "platform/drives/drives.h"

namespace mirnovet {

class CommandInterpreter {
 public:
  CommandInterpreter(Drives& drives, CommandOutput& screen) : drives_(drives), screen_(screen) {}
  virtual ~CommandInterpreter() = default;

  // Runs one command line and returns when the command has ended:
  //   dir [PATH] [/w]       PATH runs up to " /w" or the redirection
  //   pkarc v ARCHIVE       ARCHIVE runs up to the redirection
  // followed by an optional "> FILE" (blanks before FILE optional; FILE runs
  // to the end of the line, its outer blanks dropped). FILE is created
  // before the command runs; when the command has ended it holds exactly
  // the command's output. Without FILE the output is printed on the screen. A line with a second
  // '>', ">>", '<' or '|' is refused and touches no file. The commands'
  // messages go to the screen at the cursor with the print rules; a refused
  // line and a FILE that cannot be used are left to the caller to report
  // (Refused, RedirectionError), naming the file it asked for.
  virtual void Run(std::string_view commandLine);

  // After Run: "" when the line had no redirection or its file holds the
  // command's whole output; else the system's reason why the file could not
  // be made or written ("No space left on device", ...). A caller that reads
  // the file must not take what a failed redirection left there.
  const std::string& RedirectionError() const { return redirectionError_; }
  // After Run: the line was refused and ran nothing.
  bool Refused() const { return refused_; }

  // After Run: which file the redirection wrote (made or emptied by this
  // line); nullopt when there was none or it could not be used. Only such
  // a file is the program's own to delete, and only while it is still it.
  virtual std::optional<EntryInfo> RedirectionFile() const { return redirectionFile_; }

  // After Run: the reason "dir" could not read the directory it was to
  // list, which is no empty one ("Permission denied", ...); "" when none.
  const std::string& UnreadableDirectory() const { return unreadableDirectory_; }

  // A file no redirection may ever write, found by its device and inode
  // (the catalogue); nullopt for none.
  void ProtectFile(std::optional<EntryInfo> file) { protected_ = std::move(file); }

  // Which formats "pkarc v" reads: the default ARC alone, or, with any
  // other set, whatever an archive's content is.
  void SetArchiveFormats(ArchiveFormats formats) { formats_ = formats; }

  static constexpr std::string_view kBadCommand = "Bad command or file name";
  // Why a redirection file that belongs to another user is not used.
  static constexpr std::string_view kOtherUsersFile = "another user's file, never used";

 private:
  void RunLine(std::string_view commandLine);
  // Runs the command part of a line; its output is appended to `out`.
  // Returns the message for the screen ("" when none).
  std::string Execute(std::string_view command, std::string& out, const OutputSpill* spill);
  std::string RunDirCommand(std::string_view arguments, std::string& out, const OutputSpill* spill);
  std::string RunPkarcCommand(std::string_view arguments, std::string& out,
                              const OutputSpill* spill);
  // Opens the redirection file for writing, created when missing. Its old
  // content is replaced as the command writes. nullptr, with the error
  // code in `error`, when the file cannot be made.
  // A file that is there must be a regular file with one link that is not
  // the protected file: anything else is never opened, or when swapped in
  // at the moment of the open, never written (`refusal` says why).
  std::unique_ptr<WriteHandle> OpenRedirection(std::string_view dosName, int& error,
                                               std::string& refusal);
  std::unique_ptr<WriteHandle> OpenOwnFile(FileSystem& files, const std::string& hostPath,
                                           Creation creation, int& error, std::string& refusal);
  // Why `info` in `files` may not be written as a redirection; "" when it
  // may. `made`: the open that found it made it.
  std::string RefusalOf(const FileSystem& files, const EntryInfo& info, bool made) const;
  void PrintOutput(std::string_view out);

  std::string lastRedirection_;      // the DOS name of the last file opened
  std::string lastRedirectionHost_;  // and where it was found
  FileSystem* lastRedirectionFiles_ = nullptr;

  Drives& drives_;
  CommandOutput& screen_;
  std::string redirectionError_;
  bool refused_ = false;
  std::optional<EntryInfo> redirectionFile_;
  std::string unreadableDirectory_;
  std::optional<EntryInfo> protected_;
  std::string output_;  // the output of the command that runs
  ArchiveFormats formats_;
};

}  // namespace mirnovet
