// The questions, as SQL over the collection with every value bound.
#include "collection/collection_questions.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>

#include "collection/catalogue_text.h"
#include "collection/collection_schema.h"
#include "collection/dos_glob.h"
#include "collection/snapshot_readers.h"

namespace mirnovet {

namespace {

// dos_match(pattern, name), for the engine.
void DosMatchFunction(sqlite3_context* context, int, sqlite3_value** values) {
  auto bytes = [](sqlite3_value* value) {
    const void* data = sqlite3_value_blob(value);
    const int size = sqlite3_value_bytes(value);
    return data == nullptr
               ? std::string_view()
               : std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  const std::string_view pattern = bytes(values[0]);
  const std::string_view name = bytes(values[1]);
  const bool found = DosGlobMatches(pattern, name) || DosGlobMatches(pattern, LastComponent(name));
  sqlite3_result_int(context, found ? 1 : 0);
}

constexpr const char* kPlaceColumns =
    "d.path, d.volume, d.volumes, coalesce(r.dos_path, ''), a.dos_path, m.stored_name,"
    " m.short_name, m.original_size, m.stamp, m.crc, m.crc_bits";
constexpr const char* kPlaceJoins =
    " FROM members m JOIN archives a ON a.id = m.archive JOIN disks d ON d.id = a.disk"
    " LEFT JOIN directories r ON r.id = a.directory";

MemberPlace ReadPlace(const Statement& s, int first) {
  MemberPlace place;
  place.diskPath = s.Bytes(first);
  place.volume = static_cast<int>(s.Int(first + 1));
  place.volumes = static_cast<int>(s.Int(first + 2));
  place.directory = s.Bytes(first + 3);
  place.archive = s.Bytes(first + 4);
  place.storedName = s.Bytes(first + 5);
  place.shortName = s.Bytes(first + 6);
  place.size = static_cast<std::uint64_t>(s.Int(first + 7));
  place.stamp = s.Bytes(first + 8);
  place.crc = static_cast<std::uint32_t>(s.Int(first + 9));
  place.crcBits = static_cast<int>(s.Int(first + 10));
  return place;
}

// A name with no wildcard that DOS could give a file: at most eight
// characters, then at most one dot and three more.
bool IsPlainShortName(std::string_view pattern) {
  if (pattern.empty() || pattern.find_first_of("*?/\\ ") != std::string_view::npos) return false;
  for (const unsigned char c : pattern) {
    if (c < 0x21 || c >= 0x7F) return false;
  }
  const std::size_t dot = pattern.find('.');
  if (dot == std::string_view::npos) return pattern.size() <= 8;
  const std::string_view extension = pattern.substr(dot + 1);
  return dot >= 1 && dot <= 8 && extension.size() <= 3 &&
         extension.find('.') == std::string_view::npos;
}

// The longest run of the pattern without a wildcard, upper-cased; "" when
// it would not be a sound test of a stored name: a run of other bytes than
// printable ASCII.
std::string LongestPiece(std::string_view pattern) {
  // "NAME.*" also matches "NAME": the dot is no piece of it.
  if (pattern.ends_with(".*")) pattern.remove_suffix(2);
  std::string_view best;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= pattern.size(); ++i) {
    if (i == pattern.size() || pattern[i] == '*' || pattern[i] == '?') {
      if (i - start > best.size()) best = pattern.substr(start, i - start);
      start = i + 1;
    }
  }
  std::string piece;
  for (const char c : best) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return "";
    piece += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return piece;
}

// may_hold(piece, name): 1 when `name` holds `piece` (upper-cased) in any
// case of ASCII, as every name a pattern of which it is a plain run
// matches does; every byte is looked at, a NUL too.
void MayHoldFunction(sqlite3_context* context, int, sqlite3_value** values) {
  const auto* piece = static_cast<const unsigned char*>(sqlite3_value_blob(values[0]));
  const auto* name = static_cast<const unsigned char*>(sqlite3_value_blob(values[1]));
  const int pieceSize = sqlite3_value_bytes(values[0]);
  const int nameSize = sqlite3_value_bytes(values[1]);
  int found = 0;
  for (int at = 0; found == 0 && piece != nullptr && name != nullptr && at + pieceSize <= nameSize;
       ++at) {
    int i = 0;
    while (i < pieceSize) {
      const unsigned char c = name[at + i];
      if ((c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) != piece[i]) break;
      ++i;
    }
    found = i == pieceSize;
  }
  sqlite3_result_int(context, found);
}

std::string UpperCased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace

namespace {

// A member found, with the keys of the collection's order.
struct FoundPlace {
  std::int64_t disk = 0;
  std::int64_t archive = 0;
  std::int64_t member = 0;
  MemberPlace place;
};

// The members of ids `from` to `to` that `sql` finds (its values bound as
// Find binds them, ?4 and ?5 the range).
CollectionFailure FindInRange(sqlite3* connection, const std::string& sql, std::string_view pattern,
                              const std::string& piece, std::int64_t from, std::int64_t to,
                              std::vector<FoundPlace>& found) {
  using Function = void (*)(sqlite3_context*, int, sqlite3_value**);
  const std::pair<const char*, Function> functions[] = {{"dos_match", DosMatchFunction},
                                                        {"may_hold", MayHoldFunction}};
  for (const auto& [name, function] : functions) {
    sqlite3_create_function_v2(connection, name, 2,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                               function, nullptr, nullptr, nullptr);
  }
  Statement s(connection, sql);
  s.BindBlob(1, pattern).BindInt(4, from).BindInt(5, to);
  if (!piece.empty()) s.BindBlob(3, piece);
  while (s.Step()) found.push_back({s.Int(11), s.Int(12), s.Int(13), ReadPlace(s, 0)});
  return s.failure();
}

CollectionFailure LastMemberId(sqlite3* connection, std::int64_t& top) {
  Statement last(connection, "SELECT coalesce(max(id), 0) FROM members");
  top = last.Step() ? last.Int(0) : 0;
  return last.failure();
}

constexpr int kMostReaders = 8;

// The scan of every member's names for `pattern`, in slices of the
// members' ids read side by side on connections of one snapshot when the
// collection is large, else on its own connection alone.
CollectionFailure ScanNames(Collection& collection, const std::string& sql,
                            std::string_view pattern, const std::string& piece,
                            std::int64_t membersPerReader, std::vector<FoundPlace>& found) {
  sqlite3* own = collection.connection();
  std::int64_t top = 0;
  if (CollectionFailure failure = LastMemberId(own, top)) return failure;
  const int wanted = static_cast<int>(
      std::min<std::int64_t>({kMostReaders, std::thread::hardware_concurrency(),
                              top / std::max<std::int64_t>(membersPerReader, 1) + 1}));
  std::optional<SnapshotReaders> readers;
  if (wanted > 1) readers.emplace(collection, wanted - 1);
  if (!readers || readers->connections().empty()) {
    return FindInRange(own, sql, pattern, piece, 0, top, found);
  }
  // Asked again in the snapshot, which may hold later members.
  if (CollectionFailure failure = LastMemberId(own, top)) return failure;
  const std::vector<sqlite3*>& connections = readers->connections();
  const std::int64_t slices = static_cast<std::int64_t>(connections.size());
  std::vector<std::vector<FoundPlace>> parts(connections.size());
  std::vector<CollectionFailure> failures(connections.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i <= connections.size(); ++i) {
    const std::size_t at = connections.size() - i;  // the own connection last, on this thread
    const std::int64_t from = top * static_cast<std::int64_t>(at) / slices + 1;
    const std::int64_t to = top * static_cast<std::int64_t>(at + 1) / slices;
    auto scan = [&, at, from, to] {
      failures[at] = FindInRange(connections[at], sql, pattern, piece, from, to, parts[at]);
    };
    if (at == 0) {
      scan();
    } else {
      threads.emplace_back(scan);
    }
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t at = 0; at < parts.size(); ++at) {
    if (failures[at]) return failures[at];
    for (FoundPlace& place : parts[at]) found.push_back(std::move(place));
  }
  return {};
}

}  // namespace

std::vector<MemberPlace> Find(Collection& collection, std::string_view pattern,
                              CollectionFailure& failure, std::int64_t membersPerReader) {
  sqlite3* connection = collection.connection();
  // One 8.3 name word for word is looked up in the index of names: the
  // name a DOS extractor gives a member whose stored name is a valid 8.3
  // name is that name, so the stored names need no look of their own.
  if (IsPlainShortName(pattern)) {
    Statement s(connection, std::string("SELECT ") + kPlaceColumns + kPlaceJoins + " WHERE " +
                                kMemberNameKey + " = ?2 ORDER BY d.id, a.id, m.id");
    s.BindText(2, UpperCased(pattern));
    std::vector<MemberPlace> found;
    while (s.Step()) found.push_back(ReadPlace(s, 0));
    failure = s.failure();
    return found;
  }
  // Other patterns are a scan of the names, may_hold passing by first
  // every stored name without the pattern's longest plain piece;
  // the short name is matched only where it is not the stored name.
  const std::string piece = LongestPiece(pattern);
  const std::string sql = std::string("SELECT ") + kPlaceColumns + ", d.id, a.id, m.id" +
                          kPlaceJoins + " WHERE m.id BETWEEN ?4 AND ?5 AND ((" +
                          (piece.empty() ? "" : "may_hold(?3, m.stored_name) AND ") +
                          "dos_match(?1, m.stored_name)) OR (typeof(m.own_short_name) <> 'integer'"
                          " AND dos_match(?1, m.own_short_name)))";
  std::vector<FoundPlace> found;
  failure = ScanNames(collection, sql, pattern, piece, membersPerReader, found);
  std::sort(found.begin(), found.end(), [](const FoundPlace& a, const FoundPlace& b) {
    return std::tie(a.disk, a.archive, a.member) < std::tie(b.disk, b.archive, b.member);
  });
  std::vector<MemberPlace> places;
  if (failure) return places;
  for (FoundPlace& f : found) places.push_back(std::move(f.place));
  return places;
}

std::vector<DuplicateGroup> Dups(Collection& collection, CollectionFailure& failure) {
  Statement s(collection.connection(),
              // The groups of more than one member, from the index alone;
              // then, of those only, the ones in more than one archive.
              std::string("WITH c AS (SELECT original_size, crc_bits, crc FROM members"
                          " WHERE original_size > 0 GROUP BY original_size, crc_bits, crc"
                          " HAVING count(*) > 1),"
                          " g AS (SELECT m.original_size, m.crc_bits, m.crc, count(*) AS n"
                          " FROM c JOIN members m ON m.original_size = c.original_size"
                          " AND m.crc_bits = c.crc_bits AND m.crc = c.crc"
                          " GROUP BY m.original_size, m.crc_bits, m.crc"
                          " HAVING count(DISTINCT m.archive) > 1) SELECT ") +
                  kPlaceColumns + kPlaceJoins +
                  " JOIN g ON g.original_size = m.original_size AND g.crc_bits = m.crc_bits"
                  " AND g.crc = m.crc ORDER BY g.original_size * (g.n - 1) DESC,"
                  " m.original_size DESC, m.crc_bits, m.crc, d.id, a.id, m.id");
  std::vector<DuplicateGroup> groups;
  while (s.Step()) {
    MemberPlace place = ReadPlace(s, 0);
    if (groups.empty() || groups.back().size != place.size || groups.back().crc != place.crc ||
        groups.back().crcBits != place.crcBits) {
      groups.push_back({place.size, place.crc, place.crcBits, {}});
    }
    groups.back().copies.push_back(std::move(place));
  }
  failure = s.failure();
  return groups;
}

std::vector<DiskStatus> Disks(Collection& collection, CollectionFailure& failure) {
  Statement s(collection.connection(),
              "SELECT d.path, d.volume, d.volumes, d.form, d.label, d.read_at, d.whole,"
              " d.problems, (SELECT count(*) FROM archives a WHERE a.disk = d.id),"
              " (SELECT count(*) FROM members m JOIN archives a ON a.id = m.archive"
              " WHERE a.disk = d.id) FROM disks d ORDER BY d.id");
  std::vector<DiskStatus> disks;
  while (s.Step()) {
    DiskStatus disk;
    disk.path = s.Bytes(0);
    disk.volume = static_cast<int>(s.Int(1));
    disk.volumes = static_cast<int>(s.Int(2));
    disk.form = s.Bytes(3);
    disk.label = s.Bytes(4);
    disk.readAt = s.Bytes(5);
    disk.whole = s.Int(6) == 1;
    disk.problems = s.Bytes(7);
    disk.archives = s.Int(8);
    disk.members = s.Int(9);
    disks.push_back(std::move(disk));
  }
  failure = s.failure();
  return disks;
}

CollectionFailure Export(Collection& collection,
                         const std::function<bool(std::string_view)>& write) {
  constexpr std::size_t kChunk = 64 * 1024;
  // The lines kept whole and those rebuilt from members, in the order
  // written: by disk, then by place among the disk's lines.
  Statement s(collection.connection(),
              "SELECT 0, l.bytes, NULL, NULL, NULL, NULL, NULL, NULL, d.id AS o1, l.sequence AS o2"
              " FROM catalogue_lines l JOIN disks d ON d.id = l.disk"
              " UNION ALL SELECT CASE typeof(m.gap) WHEN 'integer' THEN 1 ELSE 2 END, NULL, "
              "m.short_name, m.original_size,"
              " m.packed_size, m.dos_stamp, a.line_middle, m.gap, a.disk, m.line"
              " FROM members m JOIN archives a ON a.id = m.archive WHERE m.line IS NOT NULL"
              " ORDER BY o1, o2");
  std::string pending;
  while (s.Step()) {
    // 0: kept whole; 1: rebuilt, the percentage saved between the sizes;
    // 2: rebuilt, the columns there as kept.
    if (s.Int(0) == 0) {
      pending += s.Bytes(1);
    } else {
      const auto size = static_cast<std::uint64_t>(s.Int(3));
      const auto packed = static_cast<std::uint64_t>(s.Int(4));
      const std::string gap = s.Int(0) == 1 ? SavedPercent(size, packed) : s.Bytes(7);
      pending += RebuiltLine(s.Bytes(2), size, packed, s.Int(5), {s.Bytes(6), gap});
    }
    pending += "\r\n";
    if (pending.size() >= kChunk) {
      if (!write(pending)) return {CollectionError::kFailed, 0, "export stopped"};
      pending.clear();
    }
  }
  if (s.failure()) return s.failure();
  if (!pending.empty() && !write(pending)) return {CollectionError::kFailed, 0, "export stopped"};
  return {};
}

}  // namespace mirnovet
