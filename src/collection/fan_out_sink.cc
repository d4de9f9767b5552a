// Two sinks fed by one walk.
#include "collection/fan_out_sink.h"

namespace mirnovet {

// Gives 0 for a number that was never mapped. JsonLinesWriter, for one, hands out its numbers from
// 1.
RowId FanOutSink::Second(const Rows& rows, RowId first) {
  const auto found = rows.find(first);
  return found == rows.end() ? 0 : found->second;
}

CollectionFailure FanOutSink::BeginDisk(const DiskRecord& disk) {
  // The maps hold for one disk: ids from the disk before must not be translated into this one.
  directories_.clear();
  archives_.clear();
  members_.clear();
  if (CollectionFailure failure = first_.BeginDisk(disk)) return failure;
  return second_.BeginDisk(disk);
}

CollectionFailure FanOutSink::AddDirectory(const DirectoryRecord& directory, RowId& id) {
  RowId other = 0;
  // The first sink goes first because its number becomes the key of the map. If it fails, the
  // second is not told and nothing is mapped.
  if (CollectionFailure failure = first_.AddDirectory(directory, id)) return failure;
  CollectionFailure failure = second_.AddDirectory(directory, other);
  directories_[id] = other;
  return failure;
}

CollectionFailure FanOutSink::AddArchive(RowId directory, const ArchiveRecord& archive, RowId& id) {
  RowId other = 0;
  if (CollectionFailure failure = first_.AddArchive(directory, archive, id)) return failure;
  // The caller's directory number is the first sink's and means nothing to the second, so it is
  // translated before the call.
  CollectionFailure failure = second_.AddArchive(Second(directories_, directory), archive, other);
  archives_[id] = other;
  return failure;
}

CollectionFailure FanOutSink::AddMember(RowId archive, const MemberRecord& member, RowId& id) {
  RowId other = 0;
  if (CollectionFailure failure = first_.AddMember(archive, member, id)) return failure;
  // A copy, since the parent inside the record is also one of the first's numbers. If the first
  // numbered a parent 40 and the second 7, `theirs` carries 7 while the first was given 40.
  MemberRecord theirs = member;
  if (member.parent) theirs.parent = Second(members_, *member.parent);
  CollectionFailure failure = second_.AddMember(Second(archives_, archive), theirs, other);
  members_[id] = other;
  return failure;
}

CollectionFailure FanOutSink::AddLine(std::string_view bytes, std::optional<RowId> member) {
  if (CollectionFailure failure = first_.AddLine(bytes, member)) return failure;
  // A line without a member stays without one; it must not turn into row 0.
  return second_.AddLine(bytes,
                         member ? std::optional<RowId>(Second(members_, *member)) : std::nullopt);
}

CollectionFailure FanOutSink::EndDisk(Wholeness whole, std::string_view problems) {
  // The stream first: a database that commits a disk whose objects did not
  // all go out would say more than was written.
  if (CollectionFailure failure = second_.EndDisk(whole, problems)) {
    // The second's EndDisk has already failed here, so only the first still has an open disk to
    // drop.
    first_.AbandonDisk();
    return failure;
  }
  return first_.EndDisk(whole, problems);
}

void FanOutSink::AbandonDisk() {
  first_.AbandonDisk();
  second_.AbandonDisk();
}

}  // namespace mirnovet
