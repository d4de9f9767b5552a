// The record file beside the catalogue: "mirnovet note DEVICE INODE", a
// line end, the note.
#include "catalogue/note_beside.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace mirnovet {
namespace {

constexpr std::string_view kTag = "mirnovet note ";
constexpr std::size_t kLongestRecord = 8192;

std::string Heading(const EntryInfo& owner) {
  return std::string(kTag) + std::to_string(owner.device) + " " + std::to_string(owner.inode) +
         "\n";
}

// Whether the entry by the record's name is one the program may use: a
// regular file of one name, the user's own.
bool Ours(FileSystem& files, const EntryInfo& info) {
  if (info.kind != EntryKind::kRegular || info.links != 1) return false;
  const std::optional<std::uint32_t> user = files.User();
  return !user || !info.owner || *info.owner == *user;
}

// The record's contents, when the name leads to one of ours; ENODATA when
// there is none or it is not ours.
int ReadRecord(FileSystem& files, const std::string& path, std::string& text) {
  EntryInfo info;
  if (files.LookUp(path, info, FileSystem::Links::kKeep) != 0) return ENODATA;
  if (!Ours(files, info) || info.size > kLongestRecord) return ENODATA;
  int failure = 0;
  const std::unique_ptr<ReadHandle> reader = files.OpenForReadingNoLink(path, failure);
  if (reader == nullptr) return failure == ENOENT || failure == ELOOP ? ENODATA : failure;
  text.assign(static_cast<std::size_t>(info.size), '\0');
  const std::int64_t got = reader->ReadUpTo(
      0, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()), failure);
  if (got < 0) return failure;
  text.resize(static_cast<std::size_t>(got));
  return 0;
}

}  // namespace

std::string NoteBesidePath(const std::string& catalogue) {
  return catalogue + ".mirnovet-note";
}

int WriteNoteBeside(FileSystem& files, const std::string& catalogue, const EntryInfo& owner,
                    std::string_view note) {
  const std::string path = NoteBesidePath(catalogue);
  // Looked at before it is opened: what is not ours (a FIFO, a device, a
  // link, another user's file) is never opened.
  EntryInfo found;
  if (files.LookUp(path, found, FileSystem::Links::kKeep) == 0 && !Ours(files, found)) {
    return EEXIST;
  }
  int failure = 0;
  bool made = false;
  const std::unique_ptr<WriteHandle> record =
      files.OpenOwnForWriting(path, Creation::kCreate, Placement::kAtOffset, failure, made, 0600);
  if (record == nullptr) return failure;
  EntryInfo info;
  if (const int looked = record->Look(info); looked != 0) return looked;
  std::string existing;
  // One not made here is replaced only when it is a record of ours.
  if (!Ours(files, info) ||
      (!made && info.size > 0 &&
       (ReadRecord(files, path, existing) != 0 || !std::string_view(existing).starts_with(kTag)))) {
    record->Close();
    return EEXIST;
  }
  const std::string text = Heading(owner) + std::string(note);
  int written = record->WriteAll(0, text);
  if (written == 0) written = record->Truncate(text.size());
  const int closed = record->Close();
  return written != 0 ? written : closed;
}

int ReadNoteBeside(FileSystem& files, const std::string& catalogue, const EntryInfo& owner,
                   std::string& note) {
  std::string text;
  if (const int read = ReadRecord(files, NoteBesidePath(catalogue), text); read != 0) return read;
  const std::string heading = Heading(owner);
  if (!std::string_view(text).starts_with(heading)) return ENODATA;
  note = text.substr(heading.size());
  return 0;
}

void ClearNoteBeside(FileSystem& files, const std::string& catalogue, const EntryInfo& owner) {
  std::string note;
  if (ReadNoteBeside(files, catalogue, owner, note) == 0) files.Remove(NoteBesidePath(catalogue));
}

}  // namespace mirnovet
