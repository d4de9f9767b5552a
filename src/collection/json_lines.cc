// JSON Lines out of a disk's walk, and back into a collection.
#include "collection/json_lines.h"

#include <map>
#include <set>
#include <utility>

#include "collection/json_text.h"

namespace mirnovet {

namespace {

// Date 0x5A21 and time 0x6000 give 0x5A216000. The date is widened before the shift, because one
// of 0x8000 or more would run into the sign bit of a 32-bit int.
std::int64_t StampValue(DosStamp stamp) {
  return std::int64_t{stamp.date} << 16 | stamp.time;
}

// Undoes StampValue: the shift brings the date down, and the cast to 16 bits keeps just the time.
DosStamp StampOf(std::int64_t value) {
  return {static_cast<std::uint16_t>(value >> 16 & 0xFFFF), static_cast<std::uint16_t>(value)};
}

// A field's key, after a comma unless it is the first of its object or of
// a run of fields (an empty text).
void Key(std::string& out, const char* key) {
  // The disk's text starts as "{", so its first field gets no comma. The archive's fields start
  // empty and get none either; AddMember puts that comma in when it joins the two. The key itself
  // is written unescaped, so it must be plain text.
  if (!out.empty() && out.back() != '{') out += ',';
  out += '"';
  out += key;
  out += "\":";
}

void Text(std::string& out, const char* key, std::string_view bytes) {
  Key(out, key);
  AppendJsonString(out, bytes);
}

void Number(std::string& out, const char* key, std::int64_t value) {
  Key(out, key);
  out += std::to_string(value);
}

void Null(std::string& out, const char* key) {
  Key(out, key);
  out += "null";
}

}  // namespace

JsonLinesWriter::JsonLinesWriter(std::function<bool(std::string_view)> write)
    : write_(std::move(write)) {}

// Completes the member held back by AddMember with its line, or null, and the closing brace, then
// writes it as one piece. With nothing held back it succeeds without writing.
CollectionFailure JsonLinesWriter::Flush() {
  if (!pending_) return {};
  std::string object = std::move(pendingText_);
  if (pendingLine_) {
    Text(object, "line", *pendingLine_);
  } else {
    Null(object, "line");
  }
  object += "}\n";
  // Cleared before the write, so an object whose write failed is not sent again by a later call.
  pending_.reset();
  pendingLine_.reset();
  if (!write_(object)) return {CollectionError::kFailed, 0, "the stream could not be written"};
  return {};
}

CollectionFailure JsonLinesWriter::BeginDisk(const DiskRecord& disk) {
  // Drops whatever an earlier disk left behind, so its last member cannot come out under this
  // disk.
  AbandonDisk();
  // The brace stays open: this text is the start of each of the disk's objects, and Flush closes
  // them.
  disk_ = "{";
  Text(disk_, "disk", disk.path);
  Number(disk_, "volume", disk.volume);
  Number(disk_, "volumes", disk.volumes);
  Text(disk_, "form", disk.form);
  Number(disk_, "disk_size", static_cast<std::int64_t>(disk.size));
  Number(disk_, "disk_mtime_ns", disk.mtimeNs);
  Text(disk_, "fingerprint", disk.fingerprint);
  Text(disk_, "label", disk.label);
  Text(disk_, "read_at", disk.readAt);
  return {};
}

CollectionFailure JsonLinesWriter::AddDirectory(const DirectoryRecord& directory, RowId& id) {
  // A new row means that the held member's line can no longer come, so the member goes out first.
  if (CollectionFailure failure = Flush()) return failure;
  // One counter serves directories, archives and members and runs on from disk to disk, so no
  // number is given twice.
  id = next_++;
  directories_[id] = directory.dosPath;
  return {};
}

CollectionFailure JsonLinesWriter::AddArchive(RowId directory, const ArchiveRecord& archive,
                                              RowId& id) {
  if (CollectionFailure failure = Flush()) return failure;
  std::string fields;
  // The directory's name goes into the archive's fields here, so AddMember needs only the
  // archive's number.
  Text(fields, "directory", directories_[directory]);
  Text(fields, "archive", archive.dosPath);
  Text(fields, "host_path", archive.hostPath);
  Text(fields, "format", archive.format);
  Number(fields, "archive_size", static_cast<std::int64_t>(archive.size));
  Number(fields, "archive_dos_stamp", StampValue(archive.stamp));
  Key(fields, "damaged");
  fields += archive.damage == Damage::kDamaged ? "true" : "false";
  id = next_++;
  archives_[id] = std::move(fields);
  // Ordinals start again at 0 in each archive, and forgetting the old ones keeps a parent from
  // being looked up in another archive.
  ordinals_.clear();
  ordinal_ = 0;
  return {};
}

CollectionFailure JsonLinesWriter::AddMember(RowId archive, const MemberRecord& member, RowId& id) {
  if (CollectionFailure failure = Flush()) return failure;
  // Disk, archive and member fields are joined into one flat object, so each line can be read
  // without those before it.
  std::string object = disk_ + "," + archives_[archive];
  Number(object, "ordinal", ordinal_);
  // Row numbers mean nothing outside this run, so the parent is written as its ordinal. If the
  // archive's first member got row 12, a child with parent 12 is written with "parent":0. A parent
  // not seen in this archive becomes null.
  if (member.parent && ordinals_.contains(*member.parent)) {
    Number(object, "parent", ordinals_[*member.parent]);
  } else {
    Null(object, "parent");
  }
  Text(object, "name", member.storedName);
  Text(object, "short_name", member.shortName);
  Number(object, "packed_size", static_cast<std::int64_t>(member.packedSize));
  Number(object, "size", static_cast<std::int64_t>(member.originalSize));
  Number(object, "method_number", member.methodNumber);
  Text(object, "method", member.method);
  Number(object, "crc", member.crc);
  Number(object, "crc_bits", member.crcBits);
  Number(object, "dos_stamp", StampValue(member.stamp));
  Text(object, "stamp", DosStampIso(member.stamp));
  Number(object, "attributes", member.attributes);
  if (member.verdict) {
    Text(object, "verdict", *member.verdict);
  } else {
    Null(object, "verdict");
  }
  id = next_++;
  ordinals_[id] = ordinal_++;
  // Held back rather than written, because the line arrives in a later AddLine call.
  pending_ = id;
  pendingText_ = std::move(object);
  return {};
}

// Must come after its member's AddMember and before the next Add call. The bytes are copied
// because they are needed only at the flush; a second line for the same member replaces the first.
CollectionFailure JsonLinesWriter::AddLine(std::string_view bytes, std::optional<RowId> member) {
  // Only a member's own line goes with it; other lines have no object.
  if (member && pending_ == member) pendingLine_ = std::string(bytes);
  return {};
}

CollectionFailure JsonLinesWriter::EndDisk(Wholeness, std::string_view) {
  // No further Add call follows the last member, so it is written here. The maps are emptied even
  // when that write fails.
  CollectionFailure failure = Flush();
  directories_.clear();
  archives_.clear();
  return failure;
}

void JsonLinesWriter::AbandonDisk() {
  // What was written is out; only the member held back is not.
  pending_.reset();
  pendingLine_.reset();
  directories_.clear();
  archives_.clear();
}

namespace {

using Fields = std::map<std::string, JsonValue>;

// One object read: the rows it stands for.
struct ImportedMember {
  DiskRecord disk;
  std::string directory;
  ArchiveRecord archive;
  // The member's place in its archive as the stream gives it, not a row number; a child's "parent"
  // refers to it.
  std::int64_t ordinal = 0;
  std::optional<std::int64_t> parent;
  MemberRecord member;
  std::optional<std::string> line;
};

// Reads typed fields without stopping at an error. A field that is absent or of the wrong kind
// gives an empty text, 0 or false, and the first such key is kept, as is the first out of range.
// ReadMember can thus run straight through, and its caller must look at missing() and bad() before
// using the values.
class FieldReader {
 public:
  explicit FieldReader(const Fields& fields) : fields_(fields) {}

  const std::string& missing() const { return missing_; }
  bool ok() const { return missing_.empty() && bad_.empty(); }
  const std::string& bad() const { return bad_; }

  std::string Text(const char* key) {
    const JsonValue* value = Find(key, JsonKind::kString);
    return value != nullptr ? value->text : std::string();
  }
  // Null is a value here, but an absent key is not: it goes on to Text and counts as missing.
  std::optional<std::string> OptionalText(const char* key) {
    auto found = fields_.find(key);
    if (found != fields_.end() && found->second.kind == JsonKind::kNull) return std::nullopt;
    return Text(key);
  }
  std::int64_t Number(const char* key, std::int64_t low, std::int64_t high) {
    const JsonValue* value = Find(key, JsonKind::kNumber);
    if (value == nullptr) return 0;
    if ((value->number < low || value->number > high) && bad_.empty()) bad_ = key;
    // A value out of range is still returned; only bad() tells it from a good one.
    return value->number;
  }
  std::optional<std::int64_t> OptionalNumber(const char* key, std::int64_t high) {
    auto found = fields_.find(key);
    if (found != fields_.end() && found->second.kind == JsonKind::kNull) return std::nullopt;
    return Number(key, 0, high);
  }
  bool Bool(const char* key) {
    const JsonValue* value = Find(key, JsonKind::kBool);
    return value != nullptr && value->number == 1;
  }

 private:
  const JsonValue* Find(const char* key, JsonKind kind) {
    auto found = fields_.find(key);
    if (found == fields_.end() || found->second.kind != kind) {
      if (missing_.empty()) missing_ = key;
      return nullptr;
    }
    return &found->second;
  }

  const Fields& fields_;
  std::string missing_;
  std::string bad_;
};

constexpr std::int64_t kMax = INT64_MAX;
constexpr std::int64_t kMax32 = 0xFFFFFFFF;

// The order of reading decides which key is reported when several are wrong, since the first is
// kept. "stamp" is not read: the writer derives it from the same value as "dos_stamp".
ImportedMember ReadMember(FieldReader& r) {
  ImportedMember m;
  m.disk.path = r.Text("disk");
  m.disk.volume = static_cast<int>(r.Number("volume", 1, 0xFFFF));
  m.disk.volumes = static_cast<int>(r.Number("volumes", 1, 0xFFFF));
  m.disk.form = r.Text("form");
  m.disk.size = static_cast<std::uint64_t>(r.Number("disk_size", 0, kMax));
  // The one field that may be negative, for a time before the epoch.
  m.disk.mtimeNs = r.Number("disk_mtime_ns", INT64_MIN, kMax);
  m.disk.fingerprint = r.Text("fingerprint");
  m.disk.label = r.Text("label");
  m.disk.readAt = r.Text("read_at");
  m.directory = r.Text("directory");
  m.archive.dosPath = r.Text("archive");
  m.archive.hostPath = r.Text("host_path");
  m.archive.format = r.Text("format");
  m.archive.size = static_cast<std::uint64_t>(r.Number("archive_size", 0, kMax));
  m.archive.stamp = StampOf(r.Number("archive_dos_stamp", 0, kMax32));
  m.archive.damage = r.Bool("damaged") ? Damage::kDamaged : Damage::kIntact;
  m.ordinal = r.Number("ordinal", 0, kMax);
  m.parent = r.OptionalNumber("parent", kMax);
  m.member.storedName = r.Text("name");
  m.member.shortName = r.Text("short_name");
  m.member.packedSize = static_cast<std::uint64_t>(r.Number("packed_size", 0, kMax));
  m.member.originalSize = static_cast<std::uint64_t>(r.Number("size", 0, kMax));
  m.member.methodNumber = static_cast<int>(r.Number("method_number", 0, 0xFFFF));
  m.member.method = r.Text("method");
  m.member.crc = static_cast<std::uint32_t>(r.Number("crc", 0, kMax32));
  m.member.crcBits = static_cast<int>(r.Number("crc_bits", 0, 32));
  m.member.stamp = StampOf(r.Number("dos_stamp", 0, kMax32));
  m.member.attributes = static_cast<std::uint32_t>(r.Number("attributes", 0, kMax32));
  m.member.verdict = r.OptionalText("verdict");
  m.line = r.OptionalText("line");
  return m;
}

using DiskKey = std::pair<std::string, int>;

// The state of one import: the disk being loaded and those left out.
class Importer {
 public:
  Importer(CollectionSink& sink, ImportedDisks imported) : sink_(sink), imported_(imported) {}

  // Takes one line through parsing, the change of disk, the checks and the load. Lines must come
  // in stream order, because a disk ends when a line with another path or volume appears.
  void Line(std::int64_t number, std::string_view text) {
    Fields fields;
    if (ParseJsonObject(text, fields) != JsonError::kNone)
      return Bad(number, ImportError::kNotJson);
    FieldReader reader(fields);
    ImportedMember member = ReadMember(reader);
    const DiskKey key{member.disk.path, member.disk.volume};
    // With lines A, broken, A, only disk A is left out. With A, broken, B the flag is still set
    // when B starts, so both are.
    if (current_ && *current_ == key) poisonNext_ = false;  // the bad line was this disk's
    // Done before the field checks, so that a faulty first line of a new disk counts against that
    // disk, and the one before it is already ended.
    if (!current_ || *current_ != key) Start(key, member.disk);
    if (!reader.missing().empty()) return Bad(number, ImportError::kMissingField, reader.missing());
    if (!reader.bad().empty()) return Bad(number, ImportError::kBadValue, reader.bad());
    // Lines of a disk already left out are still parsed and checked, so their problems are
    // reported too, but nothing of them reaches the sink.
    if (!open_) return;
    Add(number, member);
  }

  // Ends the last disk, which no change of key would end. The report is moved out, so this is
  // called once, after the last line.
  ImportReport Finish() {
    End();
    return std::move(report_);
  }

 private:
  void Start(const DiskKey& key, const DiskRecord& disk) {
    End();
    current_ = key;
    if (poisonNext_) LeaveOut(key);
    poisonNext_ = false;
    // A disk left out earlier stays out when its lines turn up again further on. It still becomes
    // the current one, with open_ false, so those lines are skipped.
    if (leftOut_.contains(key)) return;
    if (CollectionFailure failure = sink_.BeginDisk(disk)) {
      report_.failure = failure;
      LeaveOut(key);
      return;
    }
    open_ = true;
    // Row numbers belong to the disk just begun, so those of the disk before are dropped.
    directories_.clear();
    archive_.reset();
  }

  void End() {
    if (!open_) return;
    open_ = false;
    const Wholeness whole =
        imported_ == ImportedDisks::kWhole ? Wholeness::kWhole : Wholeness::kNotWhole;
    if (CollectionFailure failure = sink_.EndDisk(whole, "")) {
      report_.failure = failure;
      ++report_.disksLeftOut;
      return;
    }
    // Disks and members are counted only after EndDisk has succeeded.
    ++report_.disks;
    report_.members += members_;
    members_ = 0;
  }

  void LeaveOut(const DiskKey& key) {
    // The set makes a disk with three bad lines count once.
    if (leftOut_.insert(key).second) ++report_.disksLeftOut;
  }

  // A bad line leaves out the disk it is in; one that says no disk leaves
  // out those on either side of it, since it may belong to either.
  void Bad(std::int64_t number, ImportError error, std::string field = "") {
    report_.problems.push_back({number, error, std::move(field)});
    if (open_) sink_.AbandonDisk();
    open_ = false;
    members_ = 0;
    // Before the first readable line there is no current disk, and then only the one that follows
    // can be left out.
    if (current_) LeaveOut(*current_);
    // The other errors come from lines whose disk has already been started, so the neighbours need
    // not suffer for them.
    if (error == ImportError::kNotJson) poisonNext_ = true;
  }

  // Works from the outside in, directory, archive, member, line, because each call needs the row
  // number that the one before gave.
  void Add(std::int64_t number, ImportedMember& m) {
    CollectionFailure failure;
    auto directory = directories_.find(m.directory);
    if (directory == directories_.end()) {
      RowId id = 0;
      failure = sink_.AddDirectory({m.directory}, id);
      // Stored even if AddDirectory failed; the check of `failure` below ends the disk before that
      // number is used.
      directory = directories_.emplace(m.directory, id).first;
    }
    const std::pair<std::string, std::string> archive{m.archive.dosPath, m.archive.hostPath};
    // Only the latest archive is remembered, so its members must follow one another. Archives in
    // the order A, B, A give three AddArchive calls.
    if (!failure && (!archive_ || archive_->first != archive)) {
      RowId id = 0;
      failure = sink_.AddArchive(directory->second, m.archive, id);
      archive_ = {archive, id};
      ordinals_.clear();
    }
    if (failure) return DatabaseFailed(number, failure);
    if (m.parent) {
      // A parent must stand before its children in the stream and in the same archive. If ordinal
      // 0 was given row 17, a member with "parent":0 is added under row 17; an ordinal not yet
      // seen is a bad value.
      auto parent = ordinals_.find(*m.parent);
      if (parent == ordinals_.end()) return Bad(number, ImportError::kBadValue, "parent");
      m.member.parent = parent->second;
    }
    RowId id = 0;
    if ((failure = sink_.AddMember(archive_->second, m.member, id))) {
      return DatabaseFailed(number, failure);
    }
    // Entered after the parent lookup, so a member cannot name itself as its parent.
    ordinals_[m.ordinal] = id;
    ++members_;
    if (m.line && (failure = sink_.AddLine(*m.line, id))) DatabaseFailed(number, failure);
  }

  // Keeps the sink's own failure for the report, then treats the line as bad, which abandons the
  // open disk.
  void DatabaseFailed(std::int64_t number, const CollectionFailure& failure) {
    report_.failure = failure;
    Bad(number, ImportError::kDatabase);
  }

  CollectionSink& sink_;
  ImportedDisks imported_;
  ImportReport report_;
  std::optional<DiskKey> current_;
  std::set<DiskKey> leftOut_;
  // Set by a line that is not JSON and settled by the next one that parses.
  bool poisonNext_ = false;
  // True from a successful BeginDisk until End or Bad, so that the sink is never told to end or
  // abandon a disk twice.
  bool open_ = false;
  std::int64_t members_ = 0;
  std::map<std::string, RowId> directories_;
  std::optional<std::pair<std::pair<std::string, std::string>, RowId>> archive_;
  // From the stream's ordinals to the sink's row numbers, for the current archive.
  std::map<std::int64_t, RowId> ordinals_;
};

}  // namespace

ImportReport ImportJsonLines(std::istream& in, CollectionSink& sink, ImportedDisks imported) {
  Importer importer(sink, imported);
  std::string line;
  // Skipped blank lines are counted too, so a reported number is the line's place in the stream.
  for (std::int64_t number = 1; std::getline(in, line); ++number) {
    // getline takes off only the LF, so a stream with CR LF endings would leave a CR on each line,
    // and a blank line would not look blank.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    importer.Line(number, line);
  }
  return importer.Finish();
}

std::string DescribeImportProblem(const ImportProblem& problem) {
  std::string text = "line " + std::to_string(problem.line) + ": ";
  switch (problem.error) {
    case ImportError::kNotJson:
      return text + "not a JSON object";
    case ImportError::kMissingField:
      return text + "no field \"" + problem.field + "\" of its kind";
    case ImportError::kBadValue:
      return text + "field \"" + problem.field + "\" out of range";
    case ImportError::kDatabase:
      return text + "the database refused the disk";
  }
  // Reached only by a value outside the enumeration; the switch has no default, so a compiler can
  // warn when a new error has no case.
  return text;
}

}  // namespace mirnovet
