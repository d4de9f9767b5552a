// The file-system queries, on the emulated drives.
#include "console/file_queries.h"

#include <string_view>

namespace mirnovet {
namespace {

constexpr std::int16_t kTrue = -1;
constexpr std::int16_t kFalse = 0;
constexpr std::size_t kDirectoryBuffer = 64;
constexpr int kDriveBits = 31;  // the five lowest bits of a drive letter

// The name as the file services read it: up to the appended NUL.
std::string_view UpToNul(const std::string& text) {
  return std::string_view{text}.substr(0, text.find('\0'));
}

}  // namespace

void FileExists(const Drives& drives, const std::string& name, std::int16_t& result) {
  result = kFalse;
  const std::string_view dosName = UpToNul(name);
  if (dosName.empty()) return;
  const std::optional<ResolvedPath> file = drives.Resolve(dosName);
  if (!file) return;
  // Opening never waits: a FIFO opened for reading does not wait for a writer.
  int error = 0;
  const std::unique_ptr<ReadHandle> opened = file->files->OpenForReading(file->hostPath, error);
  if (opened == nullptr) return;
  EntryInfo info;
  if (opened->Look(info) == 0 && info.kind != EntryKind::kDirectory) result = kTrue;
}

void DirExists(Drives& drives, const std::string& path, std::int16_t& result) {
  const char savedDrive = drives.CurrentDrive();
  std::string_view rest = UpToNul(path);
  if (rest.size() + 1 >= 3 && rest[1] == ':') {
    // A and a give drive 0, B and b drive 1, ... A drive that is not ready
    // holds no directory: testing the rest on the current drive instead
    // would accept a path that cannot be used.
    const int number = (static_cast<unsigned char>(rest[0]) & kDriveBits) - 1;
    if (number < 0 || number >= 26 || !drives.SelectDrive(static_cast<char>('A' + number))) {
      result = kFalse;
      return;
    }
    rest.remove_prefix(2);
  }
  // The drive whose directory the change touches: the current one, unless
  // the rest names a drive of its own.
  const char tested = drives.DriveOf(rest) != '\0' ? drives.DriveOf(rest) : drives.CurrentDrive();
  const std::string saved = drives.CurrentDirectory(tested);
  result = drives.ChangeDirectory(rest) ? kTrue : kFalse;
  if (!drives.ChangeDirectory(std::string(1, tested) + ":\\" + saved)) {
    // The saved directory can no longer be entered: the state is put back
    // as it was all the same.
    drives.SetCurrent(tested, saved);
  }
  drives.SelectDrive(savedDrive);
}

void CurrentDrive(const Drives& drives, std::string& drive) {
  if (!drive.empty()) drive[0] = drives.CurrentDrive();
}

void CurrentDirectory(const Drives& drives, std::string& buffer) {
  const char drive = drives.CurrentDrive();
  std::string text = drives.CurrentDirectory(drive);
  // Where the host's long names make the path too long for the buffer, it
  // is given in the 8.3 names that "dir" shows, which DOS counts: in those
  // it always fits, for no drive enters a directory whose short path does
  // not.
  if (text.size() >= kDirectoryBuffer) {
    if (const auto resolved = drives.Resolve(std::string{drive, ':', '\\'} + text)) {
      text = drives.ShortDirectory(*resolved);
    }
  }
  const std::size_t room = std::min(buffer.size(), kDirectoryBuffer);
  if (room == 0) return;
  const std::size_t length = std::min(text.size(), room - 1);
  buffer.replace(0, length, text, 0, length);
  buffer[length] = '\0';
}

void RemoveChar(std::string& text, const std::string& character, int& newLength) {
  if (text.empty() || character.empty()) {
    newLength = static_cast<int>(text.size());
    return;
  }
  const char c = character[0];
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != c) text[kept++] = text[i];
  }
  newLength = static_cast<int>(kept);
}

}  // namespace mirnovet
