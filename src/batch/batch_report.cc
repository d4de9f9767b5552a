// The progress line fits the terminal's width, the disk's name shortened
// and then the rate left out before any other figure is cut, and is drawn
// over itself with a carriage return; a problem line takes its place and it
// is drawn again.
#include "batch/batch_report.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>

namespace mirnovet {
namespace {

// Used when the width cannot be asked for, as when the stream is no terminal, or when it is
// reported as under two columns.
constexpr std::size_t kDefaultColumns = 79;
constexpr std::size_t kShortestName = 16;  // "..." and the name's last 13 bytes
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// Zero takes the plural, "0 lines". Both forms are passed in because adding an "s" would not turn
// "disk or directory" into "disks or directories".
std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Duration(double seconds) {
  // Half a second is added before the cut to a whole number, so 59.6 becomes 60 and shows as
  // "1:00", never "0:60".
  const auto whole = static_cast<long long>(seconds + 0.5);
  char text[32];
  // 3725 seconds give 1, 62 % 60 = 2 and 5, shown as "1:02:05"; below an hour the hours are left
  // out.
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
  // A width of 0 must not reach the subtraction below, which is unsigned and would wrap to a huge
  // number.
  if (::ioctl(::fileno(file), TIOCGWINSZ, &size) != 0 || size.ws_col < 2) return kDefaultColumns;
  return size.ws_col - 1u;
}

// The end of `name` in at most `room` bytes, "..." in front when it is cut,
// never starting inside a character of several bytes.
std::string NameEnd(const std::string& name, std::size_t room) {
  if (name.size() <= room) return name;
  if (room <= 3) return "";
  // Three bytes of the room go to the dots: "COLLECTION.IMG" (14 bytes) in a room of 10 is cut
  // from byte 7, giving "...ION.IMG". Skipping continuation bytes only shortens the result, so it
  // still fits.
  std::size_t from = name.size() - (room - 3);
  while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80) ++from;
  return "..." + name.substr(from);
}

}  // namespace

// Scales the time spent by bytes left over bytes done. With sizes 100, unknown and 300, `current`
// 1 and 10 seconds gone, the unknown disk weighs 200: done is 100, left is 200 + 300, and the
// answer is 50 seconds.
std::optional<double> SecondsLeft(const std::vector<std::optional<std::uint64_t>>& sizes,
                                  std::size_t current, std::uint64_t read, double seconds) {
  double known = 0;
  std::size_t knownCount = 0;
  for (const std::optional<std::uint64_t>& size : sizes) {
    if (!size) continue;
    known += static_cast<double>(*size);
    ++knownCount;
  }
  // With no size known, any equal weight gives the same ratio, so 1 will do.
  const double mean = knownCount == 0 ? 1 : known / static_cast<double>(knownCount);
  double done = 0;
  double left = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const double size = sizes[i] ? static_cast<double>(*sizes[i]) : mean;
    if (i < current) {
      done += size;
    } else if (i == current && sizes[i]) {
      // Capped at the disk's size, so that more bytes read than it was said to hold cannot make
      // its share of `left` negative.
      const double part = std::min(static_cast<double>(read), size);
      done += part;
      left += size - part;
    } else {
      left += size;
    }
  }
  // Also keeps the division from a zero `done`, as on a first disk of unknown size, which counts
  // only once it is over.
  if (done <= 0 || seconds <= 0) return std::nullopt;
  return seconds * left / done;
}

BatchReport::BatchReport(std::FILE* error, bool progress, bool summary, std::size_t diskCount)
    : error_(error),
      progress_(progress),
      summary_(summary),
      diskCount_(diskCount),
      start_(std::chrono::steady_clock::now()) {}

std::string BatchReport::ProgressText(std::size_t disk, std::size_t disks, const std::string& title,
                                      const BatchTotals& totals, double seconds,
                                      std::optional<double> secondsLeft, std::size_t columns) {
  const std::string where = "disk " + std::to_string(disk) + " of " + std::to_string(disks) + " ";
  const std::string counts = ": " + Count(totals.archives, "archive", "archives") + ", " +
                             Count(totals.lines, "line", "lines");
  std::string rate;
  std::string left;
  // In the first half second the divisor is too small for a steady rate, so neither the rate nor
  // the time left is shown.
  if (seconds > 0.5) {
    rate = ", " +
           std::to_string(static_cast<long long>(static_cast<double>(totals.archives) / seconds)) +
           " archives/s";
    if (secondsLeft) left = ", " + Duration(*secondsLeft) + " left";
  }
  // The name gives way first, down to its last few characters; then the
  // rate goes, and the name has what is left.
  std::string figures = counts + rate + left;
  // A name shorter than kShortestName claims only its own length. With "disk 2 of 5 " (12 bytes),
  // a long name and 79 columns, the rate stays while the figures take at most 51 bytes.
  if (where.size() + std::min(title.size(), kShortestName) + figures.size() > columns) {
    figures = counts + left;
  }
  const std::size_t used = where.size() + figures.size();
  // The comparison guards an unsigned subtraction: figures wider than the line leave the name no
  // room instead of a wrapped, huge one.
  std::string text = where + NameEnd(title, used < columns ? columns - used : 0) + figures;
  // Only a terminal too narrow for the figures themselves loses some.
  if (text.size() > columns) text.resize(columns);
  return text;
}

namespace {

// Whether `byte` continues a UTF-8 character begun before it.
bool Continues(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::string BatchReport::ShownName(std::string_view name) {
  std::string shown;
  if (name.size() <= kLongestShownName) {
    shown = name;
  } else {
    // Each half is (256 - 3) / 2 = 126 bytes, so a cut name has at most 255. Both cuts move
    // outward to a character's edge, which can only shorten it.
    constexpr std::size_t kHalf = (kLongestShownName - 3) / 2;
    std::size_t frontEnd = kHalf;
    while (frontEnd > 0 && Continues(name[frontEnd])) --frontEnd;
    std::size_t backStart = name.size() - kHalf;
    while (backStart < name.size() && Continues(name[backStart])) ++backStart;
    shown = std::string(name.substr(0, frontEnd)) + "..." + std::string(name.substr(backStart));
  }
  // The cast matters where char is signed: bytes of 0x80 and above would be negative, pass as
  // below 0x20, and turn every non-ASCII character into question marks.
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return shown;
}

std::string BatchReport::SummaryText(const BatchTotals& totals, const std::string& stoppedAt) {
  std::string text = "mirnovet: " + Count(totals.disks, "disk", "disks") + ", " +
                     Count(totals.archives, "archive", "archives") + ", " +
                     Count(totals.lines, "line", "lines");
  if (totals.disksSkipped > 0) {
    text += " (" + Count(totals.disksSkipped, "disk", "disks") + " skipped: recorded whole)";
  }
  if (!stoppedAt.empty()) text += "; not written from " + stoppedAt + " on";
  if (totals.disksNotRead == 0 && totals.archivesNotRead == 0 && totals.archivesDamaged == 0 &&
      totals.membersNotRead == 0) {
    // "everything read" is claimed only when writing did not stop either; skipped disks do not
    // prevent it.
    return stoppedAt.empty() ? text + "; everything read" : text;
  }
  text += "; not read:";
  // The first group follows the colon after a space, later ones after a comma: "; not read: 2
  // archives, 1 member".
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
    separator = ", ";
  }
  if (totals.membersNotRead > 0) {
    text += separator + Count(totals.membersNotRead, "member", "members");
  }
  return text;
}

// `number` counts from 1; disk_ stays 0 until the first call, which Progress and Waiting take as
// no disk yet. Nothing is drawn here.
void BatchReport::StartDisk(std::size_t number, const std::string& title) {
  disk_ = number;
  title_ = title;
}

void BatchReport::Progress(const BatchTotals& totals) {
  if (!progress_) return;
  const auto now = std::chrono::steady_clock::now();
  // The interval holds only while a line is on screen. After Clear the next call draws at once, so
  // the line returns promptly behind a problem.
  if (drawn_ && now - lastDrawn_ < kRedrawEvery) return;
  lastDrawn_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::vector<std::optional<std::uint64_t>> sizes = sizes_;
  // Works on a copy: missing entries become nullopt, and SecondsLeft sees one entry for each disk
  // of the stack.
  sizes.resize(diskCount_);  // without sizes, every disk alike
  // disk_ - 1 turns the number into a 0-based index and would wrap for 0.
  const std::optional<double> left =
      disk_ > 0 ? SecondsLeft(sizes, disk_ - 1, totals.diskBytesRead, seconds) : std::nullopt;
  const std::string text =
      ProgressText(disk_, diskCount_, title_, totals, seconds, left, TerminalColumns(error_));
  // Back to the line's start, the new text, the rest of the old one cleared.
  std::fprintf(error_, "\r%s\033[K", text.c_str());
  std::fflush(error_);
  drawn_ = true;
}

// drawn_ is set only where progress_ is on, so no escape sequence goes to a stream without a
// progress line.
void BatchReport::Clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", error_);
  drawn_ = false;
}

void BatchReport::Problem(const std::string& disk, const std::string& where,
                          const std::string& reason) {
  Clear();
  std::string line = "mirnovet: " + disk + ": ";
  // Note passes an empty `where`, which leaves out that part and its colon.
  if (!where.empty()) line += where + ": ";
  line += reason + "\n";
  std::fputs(line.c_str(), error_);
  std::fflush(error_);
}

// Silent without a summary, unlike Problem, which prints regardless.
void BatchReport::Note(const std::string& disk, const std::string& what) {
  if (!summary_) return;
  Problem(disk, "", what);
}

void BatchReport::Waiting() {
  static constexpr const char* kWaiting = "waiting for the catalogue's lock";
  if (progress_) {
    std::string text = disk_ == 0 ? std::string()
                                  : "disk " + std::to_string(disk_) + " of " +
                                        std::to_string(diskCount_) + " " + title_ + ": ";
    const std::size_t columns = TerminalColumns(error_);
    // The disk's part gives way from its front, not the message: the message takes 32 bytes,
    // leaving 47 of 79 columns.
    text = NameEnd(text, columns > std::strlen(kWaiting) ? columns - std::strlen(kWaiting) : 0);
    text += kWaiting;
    if (text.size() > columns) text.resize(columns);
    std::fprintf(error_, "\r%s\033[K", text.c_str());
    std::fflush(error_);
    drawn_ = true;
    // Counts as a redraw, so Progress leaves the message up for at least kRedrawEvery.
    lastDrawn_ = std::chrono::steady_clock::now();
    return;
  }
  // A wait may begin at many writes of a run; toldWaiting_ is never reset, so the line appears
  // once per report.
  if (!summary_ || toldWaiting_) return;
  toldWaiting_ = true;
  std::fprintf(error_, "mirnovet: %s, held by another program\n", kWaiting);
  std::fflush(error_);
}

void BatchReport::Summary(const BatchTotals& totals, const std::string& stoppedAt) {
  // Comes before the summary_ test, so the progress line goes even when no summary follows.
  Clear();
  if (!summary_) return;
  std::fputs((SummaryText(totals, stoppedAt) + "\n").c_str(), error_);
  std::fflush(error_);
}

}  // namespace mirnovet
