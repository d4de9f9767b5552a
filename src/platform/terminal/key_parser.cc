// The spellings of the PC's keys in the terminals' control sequences, and
// the codes the PC gives those keys with Shift, Ctrl and Alt.
#include "platform/terminal/key_parser.h"

#include <optional>
#include <string_view>
#include <vector>

#include "platform/base/cp437.h"
#include "platform/terminal/pc_keys.h"

namespace mirnovet {
namespace {

constexpr char32_t kEsc = 27;
constexpr std::size_t kPrefixLength = 2;  // ESC [ or ESC O

// The modifiers of a key as the terminals number them: the parameter of
// `ESC [1;5D` less one, a bit each for Shift, Alt and Ctrl.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;
constexpr int kKnownModifiers = kShift | kAlt | kCtrl;  // Super, Hyper, Meta: the PC has none
// Caps Lock and Num Lock, which CSI u terminals report with the modifiers;
// the key is the same key with them on or off.
constexpr int kLocks = 64 | 128;

// The PC's codes for one key: alone, with Shift, with Ctrl, with Alt
// (0: the PC gives that combination no code). Shift leaves the cursor and
// editing keys as they are.
struct PcKey {
  int plain, shift, ctrl, alt;
};
constexpr PcKey kUp{72, 72, 141, 152};
constexpr PcKey kDown{80, 80, 145, 160};
constexpr PcKey kLeft{75, 75, 115, 155};
constexpr PcKey kRight{77, 77, 116, 157};
constexpr PcKey kHome{71, 71, 119, 151};
constexpr PcKey kEnd{79, 79, 117, 159};
constexpr PcKey kPageUp{73, 73, 132, 153};
constexpr PcKey kPageDown{81, 81, 118, 161};
constexpr PcKey kInsert{82, 82, 146, 162};
constexpr PcKey kDelete{83, 83, 147, 163};
constexpr PcKey kCentre{76, 76, 143, 0};
constexpr PcKey kBackTab{15, 15, 0, 0};
constexpr PcKey kF11{133, 135, 137, 139};
constexpr PcKey kF12{134, 136, 138, 140};
// F1 to F10 run from these codes upwards.
constexpr PcKey FunctionKey(int n) {
  return {58 + n, 83 + n, 93 + n, 103 + n};
}

// A key named by a sequence, with the modifiers the name itself carries
// (rxvt's Shift+F3 is a key number of its own, its Ctrl+Up a final letter).
struct NamedKey {
  PcKey key;
  int modifiers = 0;
};

std::string KeyString(const NamedKey& named, int modifiers) {
  modifiers |= named.modifiers;
  int code = named.key.plain;
  if ((modifiers & kCtrl) && (modifiers & kAlt)) {
    code = 0;
  } else if (modifiers & kCtrl) {
    code = named.key.ctrl;
  } else if (modifiers & kAlt) {
    code = named.key.alt;
  } else if (modifiers & kShift) {
    code = named.key.shift;
  }
  if (code == 0) return keys::kNoMeaning;
  return keys::Extended(static_cast<char>(code));
}

// The keys of `ESC [ n ~`: VT220's editing keypad and function keys, the
// Linux console's and rxvt's Home and End, rxvt's shifted function keys.
struct NumberedKey {
  int number;
  NamedKey named;
};
constexpr NumberedKey kNumberedKeys[] = {
    {1, {kHome}},
    {2, {kInsert}},
    {3, {kDelete}},
    {4, {kEnd}},
    {5, {kPageUp}},
    {6, {kPageDown}},
    {7, {kHome}},
    {8, {kEnd}},
    {11, {FunctionKey(1)}},
    {12, {FunctionKey(2)}},
    {13, {FunctionKey(3)}},
    {14, {FunctionKey(4)}},
    {15, {FunctionKey(5)}},
    {17, {FunctionKey(6)}},
    {18, {FunctionKey(7)}},
    {19, {FunctionKey(8)}},
    {20, {FunctionKey(9)}},
    {21, {FunctionKey(10)}},
    {23, {kF11}},
    {24, {kF12}},
    {25, {FunctionKey(3), kShift}},
    {26, {FunctionKey(4), kShift}},
    {28, {FunctionKey(5), kShift}},
    {29, {FunctionKey(6), kShift}},
    {31, {FunctionKey(7), kShift}},
    {32, {FunctionKey(8), kShift}},
    {33, {FunctionKey(9), kShift}},
    {34, {FunctionKey(10), kShift}},
};

std::optional<NamedKey> TildeKey(int number) {
  for (const NumberedKey& key : kNumberedKeys) {
    if (key.number == number) return key.named;
  }
  return std::nullopt;
}

// The keys of a final letter, after CSI or SS3 alike.
struct LetteredKey {
  char32_t final;
  NamedKey named;
};
constexpr LetteredKey kLetteredKeys[] = {
    {'A', {kUp}},
    {'B', {kDown}},
    {'C', {kRight}},
    {'D', {kLeft}},
    {'E', {kCentre}},
    {'G', {kCentre}},
    {'H', {kHome}},
    {'F', {kEnd}},
    {'P', {FunctionKey(1)}},
    {'Q', {FunctionKey(2)}},
    {'R', {FunctionKey(3)}},
    {'S', {FunctionKey(4)}},
    {'Z', {kBackTab}},
};

std::optional<NamedKey> LetterKey(char32_t final) {
  for (const LetteredKey& key : kLetteredKeys) {
    if (key.final == final) return key.named;
  }
  return std::nullopt;
}

// rxvt spells its shifted arrows ESC [ a to d and its Ctrl arrows ESC O a to d.
std::optional<NamedKey> RxvtArrow(char32_t final, int modifiers) {
  if (final < 'a' || final > 'd') return std::nullopt;
  const PcKey arrows[] = {kUp, kDown, kRight, kLeft};
  return NamedKey{arrows[final - 'a'], modifiers};
}

// The numeric keypad in application mode (after the keypad-on sequence)
// sends ESC O and a letter; those keys type what they show.
constexpr std::u32string_view kKeypadFinals = U"pqrstuvwxyMjklmnoX";
constexpr std::string_view kKeypadCharacters = "0123456789\r*+,-./=";

// The shifted characters of the US keyboard, each under its own key's.
constexpr std::string_view kUnshifted = "1234567890-=[]\\;',./`";
constexpr std::string_view kShifted = "!@#$%^&*()_+{}|:\"<>?~";

// The key a character is typed with: the letter in lower case, the
// unshifted character of a shifted one.
char32_t UnshiftedKey(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
  if (c < 128) {
    const std::size_t at = kShifted.find(static_cast<char>(c));
    if (at != std::string_view::npos) return static_cast<unsigned char>(kUnshifted[at]);
  }
  return c;
}

// The PC's scan codes for the character keys with Alt (the enhanced
// keyboard's); 0 for a key the PC gives no Alt code.
constexpr int kAltLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
struct AltCharacter {
  char32_t character;
  int code;
};
constexpr AltCharacter kAltCharacters[] = {
    {'1', 120}, {'2', 121}, {'3', 122}, {'4', 123}, {'5', 124},  {'6', 125}, {'7', 126},
    {'8', 127}, {'9', 128}, {'0', 129}, {'-', 130}, {'=', 131},  {'[', 26},  {']', 27},
    {';', 39},  {'\'', 40}, {'`', 41},  {'\\', 43}, {',', 51},   {'.', 52},  {'/', 53},
    {'\r', 28}, {'\n', 28}, {'\b', 14}, {127, 14},  {'\t', 165}, {kEsc, 1},
};

std::string AltKey(char32_t c) {
  const char32_t key = UnshiftedKey(c);
  if (key >= 'a' && key <= 'z') return keys::Extended(static_cast<char>(kAltLetters[key - 'a']));
  for (const AltCharacter& alt : kAltCharacters) {
    if (alt.character == key) return keys::Extended(static_cast<char>(alt.code));
  }
  return keys::kNoMeaning;
}

// The PC's Ctrl with a character key: the control characters of the
// letters and of 2 6 - [ \ ], Ctrl+Enter's line feed, Ctrl+Backspace's DEL.
std::string CtrlKey(char32_t key) {
  if (key >= 'a' && key <= 'z') return std::string(1, static_cast<char>(key - 'a' + 1));
  switch (key) {
    case '2':
    case ' ':
      return keys::Extended(3);  // NUL
    case '6':
      return std::string(1, '\x1e');
    case '-':
      return std::string(1, '\x1f');
    case '[':
    case kEsc:
      return keys::kEsc;
    case '\\':
      return std::string(1, '\x1c');
    case ']':
      return std::string(1, '\x1d');
    case '\r':
      return std::string(1, '\n');
    case 127:
    case '\b':
      return std::string(1, '\x7f');
    case '\t':
      return keys::Extended(static_cast<char>(148));
    default:
      return keys::kNoMeaning;
  }
}

std::optional<char> KeypadCharacter(char32_t final) {
  const std::size_t at = kKeypadFinals.find(final);
  if (at == std::u32string_view::npos) return std::nullopt;
  return kKeypadCharacters[at];
}

bool IsParameter(char32_t c) {
  return c >= 0x30 && c <= 0x3F;
}
bool IsIntermediate(char32_t c) {
  return c >= 0x20 && c <= 0x2F;
}
bool IsFinal(char32_t c) {
  return c >= 0x40 && c <= 0x7E;
}

// Numbers beyond this name nothing, neither key nor character.
constexpr int kLargestNumber = 0x10FFFF;

// The numbers of a parameter string such as "1;5": empty ones are -1.
// Nothing when it holds anything but digits and semicolons (the private
// markers < = > ? and the colon of sub-parameters).
std::optional<std::vector<int>> Numbers(std::u32string_view parameters) {
  std::vector<int> numbers{-1};
  for (const char32_t c : parameters) {
    if (c == ';') {
      numbers.push_back(-1);
    } else if (c >= '0' && c <= '9') {
      int& number = numbers.back();
      if (number < 0) number = 0;
      if (number <= kLargestNumber) number = number * 10 + static_cast<int>(c - '0');
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

// The modifier bits of a parameter (absent or 1: none), the locks left
// out; nothing when the PC has no such combination.
std::optional<int> Modifiers(int parameter) {
  if (parameter < 0) return 0;
  if (parameter < 1) return std::nullopt;
  const int modifiers = (parameter - 1) & ~kLocks;
  if ((modifiers & ~kKnownModifiers) != 0) return std::nullopt;
  return modifiers;
}

// What a character that is no part of a sequence types.
std::string CharacterKey(char32_t c) {
  if (c >= kUndecodableByte) return keys::kNoMeaning;
  if (c == '\n' || c == '\r') return keys::kEnter;
  if (c == 127 || c == '\b') return keys::kBackspace;
  if (c == 0) return keys::Extended(3);  // Ctrl+2, Ctrl+Space: NUL, as the PC gives it
  if (c < 128) return std::string(1, static_cast<char>(c));
  if (const auto byte = UnicodeToCp437High(c)) return std::string(1, static_cast<char>(*byte));
  return keys::kNoMeaning;  // nothing in code page 437 to type it with
}

// A key named by its character, as CSI u and modifyOtherKeys name them
// (ESC [ 13 ; 2 u, ESC [ 27 ; 2 ; 13 ~): the character of the key without
// Shift, and the modifiers.
std::string CodepointKey(int code, int modifiers) {
  if (code <= 0 || code > kLargestNumber) return keys::kNoMeaning;
  const auto key = static_cast<char32_t>(code);
  if ((modifiers & kCtrl) && (modifiers & kAlt)) return keys::kNoMeaning;
  if (modifiers & kAlt) return AltKey(key);
  if (modifiers & kCtrl) return CtrlKey(UnshiftedKey(key));
  if (modifiers & kShift) {
    if (key == '\t') return keys::Extended(scan::kShiftTab);
    if (key >= 'a' && key <= 'z') return std::string(1, static_cast<char>(key - 'a' + 'A'));
    const std::size_t at = key < 128 ? kUnshifted.find(static_cast<char>(key)) : std::string::npos;
    if (at != std::string_view::npos) return std::string(1, kShifted[at]);
  }
  return CharacterKey(key);
}

// A whole CSI sequence: its parameter bytes, intermediate bytes and final byte.
std::string CsiKey(std::u32string_view parameters, std::u32string_view intermediates,
                   char32_t final, int extraModifiers) {
  const auto numbers = Numbers(parameters);
  if (!numbers) return keys::kNoMeaning;
  // CSI u: ESC [ code ; modifiers u. modifyOtherKeys: ESC [ 27 ; modifiers ; code ~.
  if (intermediates.empty() && final == 'u' && numbers->size() <= 2) {
    const auto modifiers = Modifiers(numbers->size() == 2 ? (*numbers)[1] : -1);
    if (!modifiers) return keys::kNoMeaning;
    return CodepointKey((*numbers)[0], *modifiers | extraModifiers);
  }
  if (intermediates.empty() && final == '~' && numbers->size() == 3 && (*numbers)[0] == 27) {
    const auto modifiers = Modifiers((*numbers)[1]);
    if (!modifiers) return keys::kNoMeaning;
    return CodepointKey((*numbers)[2], *modifiers | extraModifiers);
  }
  // rxvt ends a key number with $ (Shift), ^ (Ctrl) or @ (Ctrl+Shift) in
  // place of ~; the $ arrives as an intermediate byte.
  int suffixModifiers = -1;
  if (intermediates == U"$" && final == '$') {
    suffixModifiers = kShift;
  } else if (!intermediates.empty()) {
    return keys::kNoMeaning;
  } else if (final == '~') {
    suffixModifiers = 0;
  } else if (final == '^') {
    suffixModifiers = kCtrl;
  } else if (final == '@') {
    suffixModifiers = kCtrl | kShift;
  }
  if (numbers->size() > 2) return keys::kNoMeaning;
  const int first = (*numbers)[0];
  const auto modifiers = Modifiers(numbers->size() == 2 ? (*numbers)[1] : -1);
  if (!modifiers) return keys::kNoMeaning;
  if (suffixModifiers >= 0) {
    if (suffixModifiers != 0 && numbers->size() != 1) return keys::kNoMeaning;
    const auto named = TildeKey(first);
    if (!named) return keys::kNoMeaning;
    return KeyString(*named, *modifiers | suffixModifiers | extraModifiers);
  }
  // A letter key takes no number but the 1 before its modifiers: ESC [ 1 ; m letter.
  if (first == 0 || first > 1 || (first < 0 && numbers->size() == 2)) return keys::kNoMeaning;
  if (const auto named = LetterKey(final)) return KeyString(*named, *modifiers | extraModifiers);
  if (const auto arrow = RxvtArrow(final, kShift)) {
    return KeyString(*arrow, *modifiers | extraModifiers);
  }
  return keys::kNoMeaning;
}

// A whole SS3 sequence. Its parameter, when there is one, is the modifier
// (ESC O 5 Q is Ctrl+F2 in older xterms; some send ESC O 1 ; 5 Q).
std::string Ss3Key(std::u32string_view parameters, char32_t final, int extraModifiers) {
  const auto numbers = Numbers(parameters);
  if (!numbers || numbers->size() > 2) return keys::kNoMeaning;
  if (numbers->size() == 2 && (*numbers)[0] > 1) return keys::kNoMeaning;
  const auto modifiers = Modifiers(numbers->back());
  if (!modifiers) return keys::kNoMeaning;
  if (const auto character = KeypadCharacter(final)) {
    // The PC's Alt with the keypad's digits enters a character code: no key.
    if (extraModifiers != 0) return keys::kNoMeaning;
    return std::string(1, *character);
  }
  if (const auto named = LetterKey(final)) return KeyString(*named, *modifiers | extraModifiers);
  if (const auto arrow = RxvtArrow(final, kCtrl)) {
    return KeyString(*arrow, *modifiers | extraModifiers);
  }
  return keys::kNoMeaning;
}

// A sequence that could not be read whole: either more is needed, or (in
// quiet input, or when a byte that belongs to no sequence cuts it off) it
// ends as a key without meaning.
ParsedKey Unfinished(std::size_t length, bool cutOff, bool quiet) {
  if (cutOff || quiet) return {keys::kNoMeaning, length};
  return {"", 0};
}

// The sequence that starts with ESC [ or ESC O at `input[0]`, with the
// modifiers of an Alt sent before it.
ParsedKey ParseSequence(std::u32string_view input, bool quiet, int extraModifiers) {
  std::size_t at = kPrefixLength;
  if (input[1] == 'O') {
    while (at < input.size() && IsParameter(input[at])) ++at;
    if (at == input.size()) return Unfinished(at, false, quiet);
    if (!IsFinal(input[at])) return Unfinished(at, true, quiet);
    return {Ss3Key(input.substr(kPrefixLength, at - kPrefixLength), input[at], extraModifiers),
            at + 1};
  }
  // The Linux console's F1 to F5: ESC [ [ A to E.
  if (at < input.size() && input[at] == '[') {
    if (at + 1 == input.size()) return Unfinished(at + 1, false, quiet);
    const char32_t final = input[at + 1];
    if (final >= 'A' && final <= 'E') {
      return {KeyString({FunctionKey(static_cast<int>(final - 'A') + 1)}, extraModifiers), at + 2};
    }
    return Unfinished(IsFinal(final) ? at + 2 : at + 1, true, quiet);
  }
  const std::size_t parametersEnd = [&] {
    std::size_t end = at;
    while (end < input.size() && IsParameter(input[end])) ++end;
    return end;
  }();
  at = parametersEnd;
  // rxvt's $ ends a key number (ESC [ 7 $) though it is an intermediate byte.
  if (at < input.size() && input[at] == '$' && at > kPrefixLength) {
    const auto numbers = Numbers(input.substr(kPrefixLength, at - kPrefixLength));
    if (numbers && numbers->size() == 1 && TildeKey((*numbers)[0])) {
      return {CsiKey(input.substr(kPrefixLength, at - kPrefixLength), U"$", '$', extraModifiers),
              at + 1};
    }
  }
  while (at < input.size() && IsIntermediate(input[at])) ++at;
  if (at == input.size()) return Unfinished(at, false, quiet);
  if (!IsFinal(input[at])) return Unfinished(at, true, quiet);
  return {CsiKey(input.substr(kPrefixLength, parametersEnd - kPrefixLength),
                 input.substr(parametersEnd, at - parametersEnd), input[at], extraModifiers),
          at + 1};
}

bool StartsSequence(std::u32string_view input) {
  return input.size() >= 2 && input[0] == kEsc && (input[1] == '[' || input[1] == 'O');
}

// The first key of `input`, with `modifiers` (none, or the Alt of an Esc
// before it).
ParsedKey ParseOne(std::u32string_view input, bool quiet, bool escapeJoined, int modifiers) {
  if (input.empty()) return {"", 0};
  const std::string esc = modifiers == 0 ? keys::kEsc : AltKey(kEsc);
  if (input[0] != kEsc) {
    return {modifiers == 0 ? CharacterKey(input[0]) : AltKey(input[0]), 1};
  }
  if (input.size() == 1) return quiet ? ParsedKey{esc, 1} : ParsedKey{"", 0};
  if (StartsSequence(input)) return ParseSequence(input, quiet, modifiers);
  // An Esc sent together with a key is that key's Alt (ESC b, ESC DEL,
  // ESC ESC [ D); one that came apart from what follows is a key of its
  // own: a person who types Esc and then a menu letter means both.
  if (escapeJoined && modifiers == 0) {
    const ParsedKey alt = ParseOne(input.substr(1), quiet, false, kAlt);
    if (alt.length == 0) return alt;
    return {alt.key, alt.length + 1};
  }
  return {esc, 1};
}

}  // namespace

ParsedKey ParseKey(std::u32string_view input, bool quiet, bool escapeJoined) {
  return ParseOne(input, quiet, escapeJoined, 0);
}

}  // namespace mirnovet
