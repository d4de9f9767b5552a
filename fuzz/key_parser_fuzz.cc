// libFuzzer target: reads arbitrary terminal input as keys, with its Escs
// sent apart from what follows and together with it (Alt); aborts when a
// key is malformed, when input is lost or taken twice, or when quiet input
// is left unread.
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
  // points without a code page 437 byte are read too, and from 0xE8 to
  // 0xEF for bytes the locale could not decode.
  for (std::size_t i = 0; i < size; ++i) {
    char32_t c = data[i];
    if (c >= 0xF0) c += 0x2500;
    if (c >= 0xE8 && c < 0xF0) c += mirnovet::kUndecodableByte;
    input.push_back(c);
  }
  for (const bool joined : {false, true}) {
    std::u32string_view rest = input;
    while (!rest.empty()) {
      const mirnovet::ParsedKey waiting = mirnovet::ParseKey(rest, false, joined);
      const mirnovet::ParsedKey quiet = mirnovet::ParseKey(rest, true, joined);
      if (quiet.length == 0 || quiet.length > rest.size() || !WellFormed(quiet.key)) std::abort();
      if (waiting.length != 0 && (waiting.length != quiet.length || waiting.key != quiet.key)) {
        std::abort();  // more input to come cannot change a key that is whole
      }
      if (waiting.length == 0 && rest[0] != 27) std::abort();  // only an Esc waits
      rest.remove_prefix(quiet.length);
    }
  }
  return 0;
}
