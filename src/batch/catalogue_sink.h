// Where a batch run's catalogue lines go: the catalogue file, or standard
// output. Lines come one archive at a time, and the sink keeps count of
// what went out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "catalogue/catalogue_line.h"

namespace mirnovet {

// Archives and lines that are out of the program: in the file, or written
// to standard output.
struct LandedCount {
  std::size_t archives = 0;
  std::size_t lines = 0;
};

// The count of what a sink was given and what of it went out, and where
// the lines that did not go out begin.
class LandedAccount {
 public:
  // `where`: the archive as problem lines name it ("d1.img: \GAMES.ARC").
  // Taken into strings kept for the run: an archive begins thousands of
  // times.
  void StartArchive(std::string_view where) {
    if (first_.empty()) first_.assign(where);
    current_.assign(where);
  }
  void Line() { ++given_.lines; }
  void EndArchive() {
    if (counted_ == Counted::kYes) ++given_.archives;
    counted_ = Counted::kYes;
  }
  // The archive begun is none (a program that is only a program): its end
  // is not counted, and it is not where writing stopped.
  void NoArchive() {
    counted_ = Counted::kNo;
    if (first_ == current_) first_.clear();
  }
  // What was given since the last write is out.
  void Written() {
    landed_.archives += given_.archives;
    landed_.lines += given_.lines;
    given_ = {};
    first_.clear();
  }
  // What was given since the last write did not go out: the first archive
  // of it, or the one whose earlier lines went out.
  void NotWritten() { stoppedAt_ = first_.empty() ? current_ : first_; }
  const LandedCount& landed() const { return landed_; }
  const std::string& stoppedAt() const { return stoppedAt_; }

 private:
  enum class Counted : std::uint8_t { kYes, kNo };
  LandedCount given_;
  LandedCount landed_;
  Counted counted_ = Counted::kYes;
  std::string first_;
  std::string current_;
  std::string stoppedAt_;
};

class CatalogueSink {
 public:
  virtual ~CatalogueSink() = default;
  // An archive begins; `where` names it as problem lines do.
  void StartArchive(std::string_view where) { account_.StartArchive(where); }
  // The archive begun held no archive: its EndArchive, called as ever, does
  // not count it.
  void NoArchive() { account_.NoArchive(); }
  // One catalogue line of the archive being catalogued.
  virtual void AppendRecord(const CatalogRecord& record) = 0;
  // The archive's lines are all there. False when the catalogue could not
  // take what it was given (Failure says why): the run cannot go on.
  virtual bool EndArchive() = 0;
  // The disk's archives are all there: what is held goes out now.
  virtual bool EndDisk() = 0;
  virtual const std::string& Failure() const = 0;

  // What went out, and after a failure, the archive whose lines and all
  // after it did not ("" when none failed).
  const LandedCount& Landed() const { return account_.landed(); }
  const std::string& StoppedAt() const { return account_.stoppedAt(); }

 protected:
  LandedAccount account_;
};

}  // namespace mirnovet
