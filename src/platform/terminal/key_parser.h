// Turns what a terminal sends for its keys into PC key strings. Terminals
// spell the same key in many ways (xterm, VT220, rxvt, the Linux console,
// screen and tmux, PuTTY), and TERM often names the wrong one, so every
// known spelling is taken whatever the terminal claims to be. A control
// sequence is always read whole: one that names no PC key becomes a single
// key without meaning, never an Esc followed by letters. Alt comes as an
// Esc sent together with the key it modifies; the keys of the CSI u and
// modifyOtherKeys protocols are the keys they name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mirnovet {

// A character at or above this stands for a byte that the locale could not
// decode (the byte is added to it): a key without meaning of its own.
inline constexpr char32_t kUndecodableByte = 0x110000;

struct ParsedKey {
  std::string key;  // a PC key string (pc_keys.h); keys::kNoMeaning for an unknown sequence
  // How many characters of the input the key used. 0 means the input so
  // far may be the start of a longer sequence: more is needed to decide.
  std::size_t length = 0;
};

// The first key in `input`: the characters as the terminal sent them, in
// the order they came (control sequences are plain ASCII; other characters
// are already decoded from the locale's encoding). `quiet` says that no
// more input came within the escape delay: an Esc that starts nothing is
// then the Esc key, and a sequence cut short is a key without meaning.
// `escapeJoined` says that the character after a leading Esc came in the
// same burst as the Esc, as a terminal sends Alt with a key: the Esc is
// then the Alt of the key that follows, not a key of its own.
ParsedKey ParseKey(std::u32string_view input, bool quiet, bool escapeJoined);

}  // namespace mirnovet
