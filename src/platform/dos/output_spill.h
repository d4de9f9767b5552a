// A command's output on its way to its redirection file: the command appends
// to its text and offers it at the end of each line, and once the text holds
// a chunk the file takes it, so that no listing is ever held whole.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace mirnovet {

inline constexpr std::size_t kOutputChunk = std::size_t{64} * 1024;

// Takes what `text` holds (and empties it).
using OutputSpill = std::function<void(std::string& text)>;

// Called between two lines: hands the text on once it holds a chunk.
inline void OfferOutput(std::string& text, const OutputSpill* spill) {
  if (spill != nullptr && text.size() >= kOutputChunk) (*spill)(text);
}

}  // namespace mirnovet
