// What a batch run says on standard error: a progress line redrawn in
// place when that is a terminal, one line for every problem, and a closing
// summary.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

namespace mirnovet {

struct BatchTotals {
  std::size_t disks = 0;  // put in, usable or not
  std::size_t archives = 0;
  std::size_t lines = 0;
  std::size_t disksNotRead = 0;     // or a directory of one
  std::size_t archivesNotRead = 0;  // no listing at all
  std::size_t archivesDamaged = 0;  // listed up to the damage
  std::size_t disksSkipped = 0;     // recorded whole in the collection, unchanged
};

class BatchReport {
 public:
  // `progress`: whether to draw the progress line (standard error is a
  // terminal and the run is not quiet); `summary`: whether to end with one.
  BatchReport(std::FILE* error, bool progress, bool summary, std::size_t diskCount);

  void StartDisk(std::size_t number, const std::string& title);
  // Redraws the progress line, at most every tenth of a second.
  void Progress(const BatchTotals& totals);
  // "mirnovet: DISK: WHERE: reason", the progress line cleared first.
  void Problem(const std::string& disk, const std::string& where, const std::string& reason);
  // "mirnovet: DISK: what", a word on a disk that is no problem.
  void Note(const std::string& disk, const std::string& what);
  void Summary(const BatchTotals& totals);

  // The progress line's text (for tests): disk k of N and its name,
  // archives and lines so far, the rate and the time left, in at most
  // `columns` bytes: a name too long for them loses its front.
  static std::string ProgressText(std::size_t disk, std::size_t disks, const std::string& title,
                                  const BatchTotals& totals, double seconds,
                                  std::size_t columns = 79);
  static std::string SummaryText(const BatchTotals& totals);

 private:
  void Clear();

  std::FILE* error_;
  bool progress_;
  bool summary_;
  std::size_t diskCount_;
  std::size_t disk_ = 0;
  std::string title_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDrawn_;
};

}  // namespace mirnovet
