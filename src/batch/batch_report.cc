// The progress line fits the terminal's width, the disk's name shortened
// and then the rate left out before any other figure is cut, and is drawn
// over itself with a carriage return; a problem line takes its place and it
// is drawn again.
#include "batch/batch_report.h"

#include <sys/ioctl.h>

#include <algorithm>

namespace mirnovet {
namespace {

constexpr std::size_t kDefaultColumns = 79;
constexpr std::size_t kShortestName = 16;  // "..." and the name's last 13 bytes
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Duration(double seconds) {
  const auto whole = static_cast<long long>(seconds + 0.5);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

// The columns a line may take on the terminal `file` is: one fewer than it
// has, so that the cursor never wraps to the next row.
std::size_t TerminalColumns(std::FILE* file) {
  winsize size{};
  if (::ioctl(::fileno(file), TIOCGWINSZ, &size) != 0 || size.ws_col < 2) return kDefaultColumns;
  return size.ws_col - 1u;
}

// The end of `name` in at most `room` bytes, "..." in front when it is cut,
// never starting inside a character of several bytes.
std::string NameEnd(const std::string& name, std::size_t room) {
  if (name.size() <= room) return name;
  if (room <= 3) return "";
  std::size_t from = name.size() - (room - 3);
  while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80) ++from;
  return "..." + name.substr(from);
}

}  // namespace

BatchReport::BatchReport(std::FILE* error, bool progress, bool summary, std::size_t diskCount)
    : error_(error),
      progress_(progress),
      summary_(summary),
      diskCount_(diskCount),
      start_(std::chrono::steady_clock::now()) {}

std::string BatchReport::ProgressText(std::size_t disk, std::size_t disks, const std::string& title,
                                      const BatchTotals& totals, double seconds,
                                      std::size_t columns) {
  const std::string where = "disk " + std::to_string(disk) + " of " + std::to_string(disks) + " ";
  const std::string counts = ": " + Count(totals.archives, "archive", "archives") + ", " +
                             Count(totals.lines, "line", "lines");
  std::string rate;
  std::string left;
  if (seconds > 0.5) {
    rate = ", " +
           std::to_string(static_cast<long long>(static_cast<double>(totals.archives) / seconds)) +
           " archives/s";
    if (disk > 1 && disks >= disk) {
      const double perDisk = seconds / static_cast<double>(disk - 1);
      left = ", " + Duration(perDisk * static_cast<double>(disks - disk + 1)) + " left";
    }
  }
  // The name gives way first, down to its last few characters; then the
  // rate goes, and the name has what is left.
  std::string figures = counts + rate + left;
  if (where.size() + std::min(title.size(), kShortestName) + figures.size() > columns) {
    figures = counts + left;
  }
  const std::size_t used = where.size() + figures.size();
  std::string text = where + NameEnd(title, used < columns ? columns - used : 0) + figures;
  // Only a terminal too narrow for the figures themselves loses some.
  if (text.size() > columns) text.resize(columns);
  return text;
}

std::string BatchReport::SummaryText(const BatchTotals& totals) {
  std::string text = "mirnovet: " + Count(totals.disks, "disk", "disks") + ", " +
                     Count(totals.archives, "archive", "archives") + ", " +
                     Count(totals.lines, "line", "lines");
  if (totals.disksSkipped > 0) {
    text += " (" + Count(totals.disksSkipped, "disk", "disks") + " skipped: recorded whole)";
  }
  if (totals.disksNotRead == 0 && totals.archivesNotRead == 0 && totals.archivesDamaged == 0) {
    return text + "; everything read";
  }
  text += "; not read:";
  const char* separator = " ";
  if (totals.disksNotRead > 0) {
    text += separator + Count(totals.disksNotRead, "disk or directory", "disks or directories");
    separator = ", ";
  }
  if (totals.archivesNotRead > 0) {
    text += separator + Count(totals.archivesNotRead, "archive", "archives");
    separator = ", ";
  }
  if (totals.archivesDamaged > 0) {
    text += separator + Count(totals.archivesDamaged, "damaged archive", "damaged archives");
  }
  return text;
}

void BatchReport::StartDisk(std::size_t number, const std::string& title) {
  disk_ = number;
  title_ = title;
}

void BatchReport::Progress(const BatchTotals& totals) {
  if (!progress_) return;
  const auto now = std::chrono::steady_clock::now();
  if (drawn_ && now - lastDrawn_ < kRedrawEvery) return;
  lastDrawn_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const std::string text =
      ProgressText(disk_, diskCount_, title_, totals, seconds, TerminalColumns(error_));
  // Back to the line's start, the new text, the rest of the old one cleared.
  std::fprintf(error_, "\r%s\033[K", text.c_str());
  std::fflush(error_);
  drawn_ = true;
}

void BatchReport::Clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", error_);
  drawn_ = false;
}

void BatchReport::Problem(const std::string& disk, const std::string& where,
                          const std::string& reason) {
  Clear();
  std::string line = "mirnovet: " + disk + ": ";
  if (!where.empty()) line += where + ": ";
  line += reason + "\n";
  std::fputs(line.c_str(), error_);
  std::fflush(error_);
}

void BatchReport::Note(const std::string& disk, const std::string& what) {
  if (!summary_) return;
  Problem(disk, "", what);
}

void BatchReport::Summary(const BatchTotals& totals) {
  Clear();
  if (!summary_) return;
  std::fputs((SummaryText(totals) + "\n").c_str(), error_);
  std::fflush(error_);
}

}  // namespace mirnovet
