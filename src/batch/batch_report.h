// What a batch run says on standard error: a progress line redrawn in
// place when that is a terminal, one line for every problem, and a closing
// summary.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirnovet {

struct BatchTotals {
  std::size_t disks = 0;  // put in, usable or not
  std::size_t archives = 0;
  std::size_t lines = 0;
  std::size_t disksNotRead = 0;     // or a directory of one
  std::size_t archivesNotRead = 0;  // no listing at all
  std::size_t archivesDamaged = 0;  // listed up to the damage
  std::uint64_t diskBytesRead = 0;  // of the disk in the drive: its archives' bytes
  std::size_t membersNotRead = 0;   // decoded with a fault, or not opened at a limit
  std::size_t disksSkipped = 0;     // recorded whole in the collection, unchanged
};

// The seconds a run still takes, by the bytes it has still to read: it
// read the disks before `current` (0-based) and `read` bytes of that one
// in `seconds`. `sizes` holds each disk's bytes, nullopt where they are not
// known: such a disk weighs as the mean of those known (all alike when
// none is), and its part read counts only once it is done. nullopt while
// nothing has been read to go by.
std::optional<double> SecondsLeft(const std::vector<std::optional<std::uint64_t>>& sizes,
                                  std::size_t current, std::uint64_t read, double seconds);

class BatchReport {
 public:
  // `progress`: whether to draw the progress line (standard error is a
  // terminal and the run is not quiet); `summary`: whether to end with one.
  BatchReport(std::FILE* error, bool progress, bool summary, std::size_t diskCount);

  // The bytes of each disk of the stack, where known, for the time left;
  // without them every disk weighs alike.
  void KnowSizes(std::vector<std::optional<std::uint64_t>> sizes) { sizes_ = std::move(sizes); }
  void StartDisk(std::size_t number, const std::string& title);
  // Redraws the progress line, at most every tenth of a second.
  void Progress(const BatchTotals& totals);
  // Whether a progress line is drawn at all (what it needs is gathered
  // only then).
  bool ShowsProgress() const { return progress_; }
  // The catalogue's lock is held by another program and the run waits for
  // it: said on the progress line, or once in a line of its own where
  // there is none but a summary.
  void Waiting();
  // "mirnovet: DISK: WHERE: reason", the progress line cleared first.
  void Problem(const std::string& disk, const std::string& where, const std::string& reason);
  // "mirnovet: DISK: what", a word on a disk that is no problem.
  void Note(const std::string& disk, const std::string& what);
  // `totals` count what landed; `stoppedAt`, when writing stopped, names
  // the archive from which on nothing did ("d2.img: \BIG.ARC").
  void Summary(const BatchTotals& totals, const std::string& stoppedAt = "");

  // The progress line's text (for tests): disk k of N and its name,
  // archives and lines so far, the rate and the time left (`left`, when
  // known), in at most `columns` bytes: a name too long for them loses its
  // front.
  static std::string ProgressText(std::size_t disk, std::size_t disks, const std::string& title,
                                  const BatchTotals& totals, double seconds,
                                  std::optional<double> left, std::size_t columns = 79);
  static std::string SummaryText(const BatchTotals& totals, const std::string& stoppedAt = "");
  // A name as a line of standard error shows it: a control character
  // (a NUL, a line end) as "?", and a name of more than kLongestShownName
  // bytes with its middle left out as "...", never inside a character.
  static constexpr std::size_t kLongestShownName = 256;
  static std::string ShownName(std::string_view name);

  // Clears the progress line, if drawn.
  void Clear();

 private:
  std::FILE* error_;
  bool progress_;
  bool summary_;
  std::size_t diskCount_;
  std::vector<std::optional<std::uint64_t>> sizes_;
  std::size_t disk_ = 0;
  std::string title_;
  bool drawn_ = false;
  bool toldWaiting_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDrawn_;
};

}  // namespace mirnovet
