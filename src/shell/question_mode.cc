// The collection's questions asked from the command line.
#include "shell/question_mode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "collection/collection_database.h"
#include "collection/collection_questions.h"
#include "collection/disk_writer.h"
#include "collection/json_lines.h"
#include "collection/question_output.h"
#include "options/option_help.h"
#include "options/parse_options.h"
#include "platform/process/write_all.h"

namespace mirnovet {
namespace {

using Question = OptionValues::Question;

// Answers queries about the collection, and exports or imports it, without a screen.
// AnswerQuestion uses this scan to see whether a question is asked at all, then parses and checks
// the options and passes them to Answer, which runs the one question and returns its exit status.
// The scan accepts a name alone or followed by "=", so --find=X counts and --finder does not, and
// it gives up at "--" or the batch word.
bool AsksQuestion(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--") return false;
    if (argument == kBatchWord) return false;
    for (const char* name : {"--find", "--dups", "--disks", "--export", "--import"}) {
      const std::string_view given(argument);
      if (given == name || given.starts_with(std::string(name) + "=")) return true;
    }
  }
  return false;
}

int Refuse(const std::string& text) {
  std::fprintf(stderr, "mirnovet: %s\n", text.c_str());
  return kQuestionError;
}

// A failed write outranks the result: the status is 2 even when something was found.
int Printed(const std::string& text, bool found) {
  if (WriteAll(STDOUT_FILENO, text) != 0) return kQuestionError;
  return found ? kQuestionFound : kQuestionNothing;
}

// Compares device and inode, so another spelling, a symbolic link or a hard link to the same file
// is recognised. If either path cannot be examined the answer is false, which lets an export to a
// new file through.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// --export FILE: never the database, the catalogue of this directory or
// a disk the collection holds.
int ExportTo(Collection& collection, const std::string& db, const std::string& file) {
  CollectionFailure failure;
  if (file != "-") {
    if (SameFile(file, db) || SameFile(file, "CATALOG.TXT")) {
      return Refuse(file + ": is the database or the catalogue itself, never overwritten");
    }
    for (const DiskStatus& disk : Disks(collection, failure)) {
      if (SameFile(file, disk.path)) return Refuse(file + ": is a disk of the collection");
    }
    // Disks reports a failure through this variable, so it is checked after the loop; otherwise a
    // failed listing would pass as one without a match.
    if (failure) return Refuse(db + ": " + DescribeCollectionFailure(failure));
  }
  // Opening empties an existing file, so the comparisons above have to come first. O_NOFOLLOW
  // makes the open fail when the last part of the path is a symbolic link.
  const int out =
      file == "-" ? STDOUT_FILENO
                  : ::open(file.c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
  if (out < 0) return Refuse(file + ": cannot be written");
  bool written = true;
  // Returning false tells Export that the bytes were not taken; the flag outside the callback
  // keeps a write error apart from a database failure.
  failure = Export(collection, [&](std::string_view bytes) {
    written = WriteAll(out, bytes) == 0;
    return written;
  });
  // A write error can show up as late as close, so its result counts too. Standard output is left
  // open.
  if (out != STDOUT_FILENO && ::close(out) != 0) written = false;
  if (failure) return Refuse(db + ": " + DescribeCollectionFailure(failure));
  if (!written) return Refuse(file + ": cannot be written");
  return kQuestionFound;
}

int ImportFrom(const std::string& db, const std::string& file) {
  CollectionFailure failure;
  std::unique_ptr<Collection> collection = Collection::Open(db, Access::kReadWrite, failure);
  if (!collection) return Refuse(db + ": " + DescribeCollectionFailure(failure));
  std::ifstream named;
  if (file != "-") {
    named.open(file, std::ios::binary);
    if (!named) return Refuse(file + ": cannot be read");
  }
  DiskWriter writer(*collection);
  const ImportReport report =
      ImportJsonLines(file == "-" ? std::cin : named, writer, ImportedDisks::kWhole);
  for (const ImportProblem& problem : report.problems) {
    std::fprintf(stderr, "mirnovet: %s: %s\n", file.c_str(),
                 DescribeImportProblem(problem).c_str());
  }
  if (report.failure) return Refuse(db + ": " + DescribeCollectionFailure(report.failure));
  std::fprintf(stderr, "mirnovet: %lld disks, %lld members imported\n",
               static_cast<long long>(report.disks), static_cast<long long>(report.members));
  // Status 1 here means that some of the input had problems, even if the counts just printed are
  // not zero.
  return report.problems.empty() ? kQuestionFound : kQuestionNothing;
}

int Answer(const OptionValues& options) {
  const std::string& db = *options.db;
  // Import leaves before the read-only open below, as it needs write access.
  if (options.question == Question::kImport) return ImportFrom(db, options.questionValue);
  CollectionFailure failure;
  std::unique_ptr<Collection> collection = Collection::Open(db, Access::kReadOnly, failure);
  if (!collection) return Refuse(db + ": " + DescribeCollectionFailure(failure));
  const AnswerForm form = options.json ? AnswerForm::kJson : AnswerForm::kText;
  switch (options.question) {
    case Question::kFind: {
      const std::vector<MemberPlace> found = Find(*collection, options.questionValue, failure);
      if (failure) break;
      return Printed(FormatFound(found, form), !found.empty());
    }
    case Question::kDups: {
      const std::vector<DuplicateGroup> groups = Dups(*collection, failure);
      if (failure) break;
      return Printed(FormatDuplicates(groups, form), !groups.empty());
    }
    case Question::kDisks: {
      const std::vector<DiskStatus> disks = Disks(*collection, failure);
      if (failure) break;
      return Printed(FormatDisks(disks, form), !disks.empty());
    }
    case Question::kExport:
      return ExportTo(*collection, db, options.questionValue);
    case Question::kImport:
    case Question::kNone:
      break;
  }
  // A query that sets failure breaks out of the switch to this line, so it is not printed as an
  // empty answer with status 1.
  return Refuse(db + ": " + DescribeCollectionFailure(failure));
}

}  // namespace

std::optional<int> AnswerQuestion(const std::vector<std::string>& arguments) {
  if (!AsksQuestion(arguments)) return std::nullopt;
  const ParsedOptions parsed = ParseOptions(arguments, Mode::kQuestions, Requests::kAnywhere);
  const std::string usage = " (" + ModeUsage(Mode::kQuestions, "usage: ") + ")";
  if (parsed.fault != OptionFault::kNone) {
    return Refuse("cannot read the option '" + parsed.option + "'" + usage);
  }
  // Answer dereferences db without a test of its own, so this check must come before it.
  if (!parsed.values.db) return Refuse("the questions need --db FILE" + usage);
  if (!parsed.values.disks.empty()) {
    return Refuse("the questions take no DISK ('" + parsed.values.disks.front() + "')" + usage);
  }
  return Answer(parsed.values);
}

}  // namespace mirnovet
