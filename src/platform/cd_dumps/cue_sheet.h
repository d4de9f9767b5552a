// A CUE sheet (.cue): the text that names a CD dump's .bin file and the
// mode of each track. What a CD's files need is its first data track.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/byte_source.h"

namespace mirnovet {

struct CueDataTrack {
  std::string file;           // as the FILE line names it
  std::string mode;           // "MODE1/2352", "MODE2/2352", "MODE1/2048", "MODE2/2336"
  std::uint64_t startSector;  // its INDEX 01, in sectors from the start of the file
};

// Whether the bytes are a CUE sheet: short text whose commands include
// FILE and TRACK.
bool LooksLikeCueSheet(ByteSource& source);

// The first track that is not audio, and the FILE it lies in. nullopt with
// `problem` set when the sheet names none.
std::optional<CueDataTrack> ParseCueSheet(std::string_view text, std::string& problem);

// The sheet's text, when LooksLikeCueSheet.
std::optional<std::string> ReadCueSheet(ByteSource& source);

}  // namespace mirnovet
