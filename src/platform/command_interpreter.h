// The in-process command interpreter: runs the command lines the program
// builds ("dir ...", "pkarc v ...") with at most one '>' redirection. It
// never starts a host shell or any host program.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/command_output.h"
#include "platform/drives.h"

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
  // '>', ">>", '<' or '|' is refused and touches no file. Messages go to the
  // screen at the cursor with the print rules.
  virtual void Run(std::string_view commandLine);

  // After Run: "" when the line had no redirection or its file holds the
  // command's whole output; else the system's reason why the file could not
  // be made or written ("No space left on device", ...). A caller that reads
  // the file must not take what a failed redirection left there.
  const std::string& RedirectionError() const { return redirectionError_; }
  // After Run: the line was refused and ran nothing.
  bool Refused() const { return refused_; }

  static constexpr std::string_view kRefused =
      "Refused: a command line may hold one > and no >>, < or |";
  static constexpr std::string_view kBadCommand = "Bad command or file name";
  static constexpr std::string_view kCreationError = "File creation error";
  static constexpr std::string_view kWriteError = "File write error";

 private:
  void RunLine(std::string_view commandLine);
  // Runs the command part of a line; its output is appended to `out`.
  // Returns the message for the screen ("" when none).
  std::string Execute(std::string_view command, std::string& out);
  std::string RunDirCommand(std::string_view arguments, std::string& out);
  std::string RunPkarcCommand(std::string_view arguments, std::string& out);
  // Opens the redirection file for writing, created when missing; -1 on
  // failure. Its old content is replaced when the command has ended.
  // nullptr, with the error code in `error`, when the file cannot be made.
  std::unique_ptr<WriteHandle> OpenRedirection(std::string_view dosName, int& error);
  void PrintOutput(std::string_view out);

  std::string lastRedirection_;      // the DOS name of the last file opened
  std::string lastRedirectionHost_;  // and where it was found
  FileSystem* lastRedirectionFiles_ = nullptr;

  Drives& drives_;
  CommandOutput& screen_;
  std::string redirectionError_;
  bool refused_ = false;
};

}  // namespace mirnovet
