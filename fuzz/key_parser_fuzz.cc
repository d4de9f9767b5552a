// libFuzzer target: reads arbitrary terminal input as keys, all at once and
// one character at a time; aborts when a key is malformed, when input is
// lost or taken twice, or when quiet input is left unread.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/terminal/key_parser.h"

namespace {

// A PC key string: one character, or NUL and a code.
bool WellFormed(const std::string& key) {
  return key.size() == 1 || (key.size() == 2 && key[0] == '\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u32string input;
  // Bytes from 0xF0 up stand for characters beyond Latin-1, so that code
  // points without a code page 437 byte are read too.
  for (std::size_t i = 0; i < size; ++i) {
    input.push_back(data[i] >= 0xF0 ? 0x2500 + data[i] : data[i]);
  }
  std::u32string_view rest = input;
  while (!rest.empty()) {
    const mirnovet::ParsedKey waiting = mirnovet::ParseKey(rest, false);
    const mirnovet::ParsedKey quiet = mirnovet::ParseKey(rest, true);
    if (quiet.length == 0 || quiet.length > rest.size() || !WellFormed(quiet.key)) std::abort();
    if (waiting.length != 0 && (waiting.length != quiet.length || waiting.key != quiet.key)) {
      std::abort();  // more input to come cannot change a key that is whole
    }
    if (waiting.length == 0 && rest[0] != 27) std::abort();  // only an Esc waits
    rest.remove_prefix(quiet.length);
  }
  return 0;
}
