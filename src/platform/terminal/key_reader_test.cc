// What the reader makes of the bytes that real terminals send for their
// keys, including sequences that come in pieces and Escs typed by hand.
#include "platform/terminal/key_reader.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "platform/terminal/pc_keys.h"

namespace mirnovet {
namespace {

// Characters that come at once, with pauses longer than any wait between
// the chunks; every wait the reader asked for is kept.
class ScriptedInput : public KeyInput {
 public:
  explicit ScriptedInput(const std::vector<std::u32string>& chunks) {
    for (const std::u32string& chunk : chunks) {
      if (!units_.empty()) units_.push_back(std::nullopt);
      for (const char32_t c : chunk) units_.push_back(c);
    }
  }
  std::optional<char32_t> Next(std::chrono::milliseconds wait) override {
    waits.push_back(wait);
    if (units_.empty()) return std::nullopt;
    const std::optional<char32_t> unit = units_.front();
    units_.pop_front();
    return unit;
  }
  bool Exhausted() const { return units_.empty(); }
  std::vector<std::chrono::milliseconds> waits;

 private:
  std::deque<std::optional<char32_t>> units_;
};

std::u32string Units(std::string_view bytes) {
  std::u32string units;
  for (const char c : bytes) units.push_back(static_cast<unsigned char>(c));
  return units;
}

// Every key the reader gives for the chunks, until they are used up.
std::vector<std::string> ReadAll(ScriptedInput& input) {
  KeyReader reader(input);
  std::vector<std::string> keys;
  for (;;) {
    std::string key = reader.Read(std::chrono::milliseconds(0));
    if (!key.empty()) {
      keys.push_back(std::move(key));
    } else if (input.Exhausted()) {
      return keys;
    }
  }
}

std::vector<std::string> ReadAll(const std::vector<std::string>& chunks) {
  std::vector<std::u32string> units;
  for (const std::string& chunk : chunks) units.push_back(Units(chunk));
  ScriptedInput input(units);
  return ReadAll(input);
}

std::string X(int code) {
  return keys::Extended(static_cast<char>(code));
}
const std::string kNone = keys::kNoMeaning;
const std::string kEsc = keys::kEsc;

struct Case {
  const char* name;
  std::vector<std::string> chunks;  // a pause longer than the escape delay between chunks
  std::vector<std::string> keys;
};

void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAll(c.chunks), c.keys) << c.name;
  }
}

TEST(KeyReaderTest, KnowsEachTerminalsSpellingOfThePcKeys) {
  Check({
      {"xterm arrows",
       {"\x1b[A\x1b[B\x1b[C\x1b[D"},
       {keys::kUp, keys::kDown, keys::kRight, keys::kLeft}},
      {"application-mode arrows",
       {"\x1bOA\x1bOB\x1bOC\x1bOD"},
       {keys::kUp, keys::kDown, keys::kRight, keys::kLeft}},
      {"Home, all spellings",
       {"\x1b[1~\x1b[7~\x1b[H\x1bOH"},
       {keys::kHome, keys::kHome, keys::kHome, keys::kHome}},
      {"End, all spellings",
       {"\x1b[4~\x1b[8~\x1b[F\x1bOF"},
       {keys::kEnd, keys::kEnd, keys::kEnd, keys::kEnd}},
      {"editing keypad",
       {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"},
       {keys::kInsert, keys::kDelete, keys::kPageUp, keys::kPageDown}},
      {"F1-F4 as SS3",
       {"\x1bOP\x1bOQ\x1bOR\x1bOS"},
       {keys::Function(1), keys::Function(2), keys::Function(3), keys::Function(4)}},
      {"F1-F5 as VT220 and PuTTY",
       {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"},
       {keys::Function(1), keys::Function(2), keys::Function(3), keys::Function(4),
        keys::Function(5)}},
      {"F6-F12",
       {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"},
       {keys::Function(6), keys::Function(7), keys::Function(8), keys::Function(9),
        keys::Function(10), X(133), X(134)}},
      {"Linux console F1-F5",
       {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"},
       {keys::Function(1), keys::Function(2), keys::Function(3), keys::Function(4),
        keys::Function(5)}},
      {"keypad centre", {"\x1b[E\x1b[G\x1bOE"}, {X(76), X(76), X(76)}},
      {"Shift+Tab", {"\x1b[Z"}, {X(15)}},
      {"application keypad types what it shows",
       {"\x1bOp\x1bOy\x1bOM\x1bOk\x1bOm\x1bOn"},
       {"0", "9", keys::kEnter, "+", "-", "."}},
      {"Enter and Backspace in their forms",
       {"\r\n\x7f\b\t"},
       {keys::kEnter, keys::kEnter, keys::kBackspace, keys::kBackspace, keys::kTab}},
      {"NUL is the PC's Ctrl+2", {std::string(1, '\0')}, {X(3)}},
  });
}

TEST(KeyReaderTest, GivesModifiedKeysThePcsCodes) {
  Check({
      {"xterm Ctrl+arrows",
       {"\x1b[1;5D\x1b[1;5C\x1b[1;5A\x1b[1;5B"},
       {X(115), X(116), X(141), X(145)}},
      {"xterm Ctrl+Home/End/PgUp/PgDn",
       {"\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~"},
       {X(119), X(117), X(132), X(118)}},
      {"Alt+arrows and Alt+editing keys",
       {"\x1b[1;3D\x1b[1;3A\x1b[2;3~\x1b[3;3~"},
       {X(155), X(152), X(162), X(163)}},
      {"Shift leaves cursor keys alone",
       {"\x1b[1;2D\x1b[1;2H\x1b[3;2~"},
       {keys::kLeft, keys::kHome, keys::kDelete}},
      {"Shift+F1, F5, F10", {"\x1b[1;2P\x1b[15;2~\x1b[21;2~"}, {X(84), X(88), X(93)}},
      {"Ctrl+F1, F2 (old xterm SS3), F10", {"\x1b[1;5P\x1bO5Q\x1b[21;5~"}, {X(94), X(95), X(103)}},
      {"Alt+F1, F10; SS3 with 1;m", {"\x1bO3P\x1b[21;3~\x1bO1;3R"}, {X(104), X(113), X(106)}},
      {"Ctrl+Shift counts as Ctrl, Alt+Shift as Alt", {"\x1b[1;6D\x1b[1;4P"}, {X(115), X(104)}},
      {"F11 and F12 with modifiers", {"\x1b[23;2~\x1b[24;5~\x1b[23;3~"}, {X(135), X(138), X(139)}},
      {"rxvt Shift+arrows, Ctrl+arrows",
       {"\x1b[d\x1b[a\x1bOd\x1bOc"},
       {keys::kLeft, keys::kUp, X(115), X(116)}},
      {"rxvt $ ^ @ endings",
       {"\x1b[7$\x1b[7^\x1b[8^\x1b[11^\x1b[5@"},
       {keys::kHome, X(119), X(117), X(94), X(132)}},
      {"rxvt and Linux console Shift+F3-F10",
       {"\x1b[25~\x1b[26~\x1b[28~\x1b[34~"},
       {X(86), X(87), X(88), X(93)}},
      {"combinations the PC lacks",
       {"\x1b[1;7D\x1b[1;5E\x1b[1;9A\x1b[Z\x1b[1;5Z"},
       {kNone, X(143), kNone, X(15), kNone}},
  });
}

TEST(KeyReaderTest, UnknownSequencesAreOneKeyWithoutMeaning) {
  Check({
      {"unknown CSI finals", {"\x1b[1;5X\x1b[M"}, {kNone, kNone}},
      {"private and sub-parameters", {"\x1b[?1;2c\x1b[1:5D\x1b[>0q"}, {kNone, kNone, kNone}},
      {"intermediate bytes", {"\x1b[1 q\x1b[!p"}, {kNone, kNone}},
      {"unknown key numbers", {"\x1b[9~\x1b[99;5~\x1b[200~"}, {kNone, kNone, kNone}},
      {"too many parameters", {"\x1b[1;5;7D"}, {kNone}},
      {"kitty CSI u", {"\x1b[97;5u"}, {kNone}},
      {"unknown SS3 finals", {"\x1bOz\x1bO5@"}, {kNone, kNone}},
      {"Linux console unknown", {"\x1b[[Z"}, {kNone}},
      {"letters after a whole sequence are keys", {"\x1b[1;5DD"}, {X(115), "D"}},
      {"a control byte cuts a sequence off", {"\x1b[1;\ry"}, {kNone, keys::kEnter, "y"}},
      {"a sequence cut short by a pause", {"\x1b[1;", "5D"}, {kNone, "5", "D"}},
      {"SS3 cut short", {"\x1bO", "Q"}, {kNone, "Q"}},
  });
}

TEST(KeyReaderTest, JoinsSplitSequencesAndTellsEscFromThem) {
  // Each character comes from its own read in all of these; only a pause
  // longer than the delays ends a sequence.
  Check({
      {"Esc alone", {"\x1b"}, {kEsc}},
      {"Esc, a pause, a letter", {"\x1b", "d"}, {kEsc, "d"}},
      {"Esc and a letter typed together",
       {"\x1b"
        "d"},
       {kEsc, "d"}},
      {"Esc and an upper-case letter", {"\x1bY"}, {kEsc, "Y"}},
      {"two Escs", {"\x1b\x1b"}, {kEsc, kEsc}},
      {"Esc twice and a letter", {"\x1b\x1bq"}, {kEsc, kEsc, "q"}},
      {"Esc then an arrow", {"\x1b", "\x1b[C"}, {kEsc, keys::kRight}},
      // Typed ahead, Esc and an arrow come together; they stay two keys
      // (rxvt's Alt+arrow is spelt the same way).
      {"Esc and an arrow at once",
       {"\x1b\x1b[D\x1b\x1bOP"},
       {kEsc, keys::kLeft, kEsc, keys::Function(1)}},
      {"keys typed ahead keep their order",
       {"ab\x1b[Dc\x1bOHd\x1b"},
       {"a", "b", keys::kLeft, "c", keys::kHome, "d", kEsc}},
  });
}

TEST(KeyReaderTest, WaitsBrieflyForWhatFollowsAnEsc) {
  ScriptedInput input({U"\x1b", U"x"});
  KeyReader reader(input);
  EXPECT_EQ(reader.Read(std::chrono::milliseconds(-1)), kEsc);
  ASSERT_EQ(input.waits.size(), 2u);
  EXPECT_LE(input.waits[1], std::chrono::milliseconds(50));  // the lone Esc's delay
  EXPECT_EQ(reader.Read(std::chrono::milliseconds(-1)), "x");
}

TEST(KeyReaderTest, TypedCharactersBeyondAsciiAreCodePage437) {
  ScriptedInput input({U"\u00e9\u2591\u20ac"});
  EXPECT_EQ(ReadAll(input), (std::vector<std::string>{"\x82", "\xb0", kNone}));
}

TEST(KeyReaderTest, NoKeyInTimeGivesNothing) {
  ScriptedInput input({});
  KeyReader reader(input);
  EXPECT_EQ(reader.Read(std::chrono::milliseconds(0)), "");
}

}  // namespace
}  // namespace mirnovet
