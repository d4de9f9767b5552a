// The reader's loop: take what is whole, wait briefly for what is not.
#include "platform/terminal/key_reader.h"

#include <algorithm>

#include "platform/terminal/key_parser.h"

namespace mirnovet {

std::string KeyReader::Read(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const bool forever = timeout.count() < 0;
  const Clock::time_point deadline = Clock::now() + std::max(timeout, timeout.zero());
  for (;;) {
    if (!pending_.empty()) {
      ParsedKey parsed = ParseKey(pending_, false);
      if (parsed.length == 0) {
        // The start of a sequence, or an Esc that may begin one: the rest
        // of a sequence comes at once, a person's next key does not.
        const bool onlyEscs = pending_.find_first_not_of(U'\x1b') == std::u32string::npos;
        const auto delay = onlyEscs ? kEscapeDelay : kSequenceDelay;
        if (const auto more = input_.Next(delay)) {
          pending_.push_back(*more);
          continue;
        }
        parsed = ParseKey(pending_, true);
      }
      pending_.erase(0, parsed.length);
      return parsed.key;
    }
    std::chrono::milliseconds wait{-1};
    if (!forever) {
      wait =
          std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                   std::chrono::milliseconds(0));
    }
    if (const auto next = input_.Next(wait)) {
      pending_.push_back(*next);
      continue;
    }
    if (!forever && Clock::now() >= deadline) return "";
  }
}

}  // namespace mirnovet
