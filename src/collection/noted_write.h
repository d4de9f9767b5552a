// Whether a catalogue write noted in the collection (PendingWrite) was
// made: a run killed between its write and the commit of its rows leaves
// the note, and the next run must not write the same lines twice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "collection/archive_ledger.h"

namespace mirnovet {

// True when `bytes` are the write `noted` names (their length and hash)
// and stand whole in the catalogue at `cataloguePath` at a line start at
// or after the noted length: other runs may have appended between the
// note and the write. False too when the catalogue cannot be read.
bool NotedWriteMade(const std::string& cataloguePath, const PendingWrite& noted,
                    std::string_view bytes);

// Where the write `noted` names stands whole in the catalogue, when its
// lines are not known yet (a batch run notes a group of archives at once):
// the first line start at or after the noted length whose `noted.length`
// bytes hash as noted. nullopt when nowhere, or the catalogue cannot be
// read; else the place, and the bytes in `bytes`.
std::optional<std::int64_t> FindNotedWrite(const std::string& cataloguePath,
                                           const PendingWrite& noted, std::string& bytes);

}  // namespace mirnovet
