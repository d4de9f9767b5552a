// What the reader makes of the bytes that real terminals send for their
// keys, including sequences that come in pieces and Escs typed by hand.
#include "platform/terminal/key_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <deque>
#include <vector>

#include "platform/terminal/pc_keys.h"

namespace mirnovet {
namespace {

using std::chrono::milliseconds;

// Bytes that come at the times the test gives them. The clock moves only
// as the reader waits, so that a gap between bytes is exactly what the
// test says, however busy the machine; every wait asked for is kept.
class ScriptedInput : public KeyInput {
 public:
  ScriptedInput() = default;
  // Chunks a pause apart that is longer than any delay of the reader.
  explicit ScriptedInput(const std::vector<std::string>& chunks) {
    // The first chunk also comes after a pause, so {"\x1b", "x"} puts the Esc at 1000 ms and the x
    // at 2000 ms.
    for (const std::string& chunk : chunks) Add(kLongPause, chunk);
  }
  // The bytes come together, `gap` after those added before.
  void Add(milliseconds gap, std::string_view bytes) {
    // The gap counts from the chunk added before, not from the clock: gaps of 0, 45 and 90 put
    // their bytes at 0, 45 and 135 ms. Gaps must not be negative, since Next looks only at the
    // front of the queue and takes it for the earliest byte.
    last_ += gap;
    // Bytes of one chunk share one arrival, so the reader sees no time between them and takes an
    // Esc and the letter after it as one burst.
    for (const char c : bytes) units_.push_back({last_, static_cast<unsigned char>(c)});
  }
  // The program is busy until `until` and asks for no byte meanwhile.
  void BusyUntil(milliseconds until) { now_ = std::max(now_, until); }
  // Stands in for the terminal: either the front byte is due within the wait and the clock moves
  // to it, or the wait runs out and the clock moves by all of it.
  std::optional<Arrived> Next(milliseconds wait) override {
    waits.push_back(wait);
    // The limit is inclusive: a byte due exactly when the wait ends is still given. A negative
    // wait takes the next byte however far off. With an empty queue it returns nothing and leaves
    // the clock alone, so a Read without limit needs a byte still to come, or it would loop
    // forever.
    if (!units_.empty() && (wait.count() < 0 || units_.front().at <= now_ + wait)) {
      // The clock never goes back: a byte that came while the program was busy is handed over at
      // the present time.
      now_ = std::max(now_, units_.front().at);
      // The arrival is the scripted time even when the clock is already past it; the reader's
      // decisions about bursts and stalls rest on this difference.
      const Arrived byte{units_.front().byte, Clock::time_point{} + units_.front().at};
      units_.pop_front();
      return byte;
    }
    // Without this step a Read with a timeout would never reach its deadline, as nothing else
    // moves the clock while no byte comes.
    if (wait.count() > 0) now_ += wait;
    return std::nullopt;
  }
  Clock::time_point Now() override { return Clock::time_point{} + now_; }
  milliseconds now() const { return now_; }
  bool Exhausted() const { return units_.empty(); }
  std::vector<milliseconds> waits;

  // Must stay above kStallDelay (400 ms), so that a pause ends any sequence, and below the timeout
  // in ReadAll, so that a pause is not taken for the end of the input.
  static constexpr milliseconds kLongPause{1000};

 private:
  struct Unit {
    milliseconds at;
    unsigned char byte;
  };
  std::deque<Unit> units_;
  milliseconds now_{0};
  // When the latest added byte arrives. It runs ahead of now_, which follows the reader.
  milliseconds last_{0};
};

// Every key the reader gives, until the input is used up.
std::vector<std::string> ReadAll(ScriptedInput& input) {
  // One reader serves the whole input, because characters read ahead and the memory of a lone Esc
  // pass from one Read to the next.
  KeyReader reader(input);
  std::vector<std::string> keys;
  for (;;) {
    // Twice the pause between chunks: a shorter timeout than the pause would give "" before the
    // next chunk came, and the keys after it would be lost.
    std::string key = reader.Read(ScriptedInput::kLongPause * 2);
    if (key.empty()) return keys;
    keys.push_back(std::move(key));
  }
}

std::vector<std::string> ReadAll(const std::vector<std::string>& chunks) {
  ScriptedInput input(chunks);
  return ReadAll(input);
}

// The character type of a locale, while it lives.
class CharacterLocale {
 public:
  // The name is copied into a string at once, since a later setlocale call may overwrite the
  // buffer it points to.
  explicit CharacterLocale(const char* name) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    // A missing locale marks the test as failed but does not stop it; the former locale then stays
    // in force.
    if (std::setlocale(LC_CTYPE, name) == nullptr) ADD_FAILURE() << "no locale " << name;
  }
  ~CharacterLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  CharacterLocale(const CharacterLocale&) = delete;
  CharacterLocale& operator=(const CharacterLocale&) = delete;

 private:
  std::string saved_;
};

// Takes an int so that scan codes above 127, such as 133 for F11, can be written as plain numbers.
std::string X(int code) {
  return keys::Extended(static_cast<char>(code));
}
const std::string kNone = keys::kNoMeaning;
const std::string kEsc = keys::kEsc;

struct Case {
  const char* name;
  std::vector<std::string> chunks;  // a pause longer than any delay between chunks
  std::vector<std::string> keys;
};

// Each case gets a new input and reader, so no lone Esc or leftover character reaches the next
// case. The whole list is compared, so a key too many fails as well as a wrong one.
void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAll(c.chunks), c.keys) << c.name;
  }
}

// Sequences stand back to back in one chunk, so each must end exactly where the next begins; one
// character too many or too few would spoil the keys after it. The Enter case puts \n before \r
// because the other order in one burst is a single Enter. The NUL is built with a count, as a
// string made from a literal would end before it.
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
       {"\n\r\x7f\b\t"},
       {keys::kEnter, keys::kEnter, keys::kBackspace, keys::kBackspace, keys::kTab}},
      {"NUL is the PC's Ctrl+2", {std::string(1, '\0')}, {X(3)}},
  });
}

// The modifier parameter is 1 plus a sum of bits: Shift 1, Alt 2, Ctrl 4. So 5 is Ctrl, 3 is Alt,
// 6 is Ctrl+Shift and 4 is Alt+Shift. 7 is Ctrl+Alt and 9 has a bit beyond these three; both give
// a key without meaning.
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

// Checks where an unknown or broken sequence stops. In ESC [ 1 ; 5 D D the first D ends Ctrl+Left
// and the second is typed. A carriage return cannot belong to a sequence, so it ends the one
// before it and still counts as Enter. 1114112 is 0x110000, one past the last Unicode character
// and equal to kUndecodableByte, so it must not pass for a character.
TEST(KeyReaderTest, UnknownSequencesAreOneKeyWithoutMeaning) {
  Check({
      {"unknown CSI finals", {"\x1b[1;5X\x1b[M"}, {kNone, kNone}},
      {"private and sub-parameters", {"\x1b[?1;2c\x1b[1:5D\x1b[>0q"}, {kNone, kNone, kNone}},
      {"intermediate bytes", {"\x1b[1 q\x1b[!p"}, {kNone, kNone}},
      {"unknown key numbers", {"\x1b[9~\x1b[99;5~\x1b[200~"}, {kNone, kNone, kNone}},
      {"too many parameters", {"\x1b[1;5;7D"}, {kNone}},
      {"CSI u with no key of the PC",
       {"\x1b[57399u\x1b[97;9u\x1b[1114112u"},
       {kNone, kNone, kNone}},
      {"unknown SS3 finals", {"\x1bOz\x1bO5@"}, {kNone, kNone}},
      {"Linux console unknown", {"\x1b[[Z"}, {kNone}},
      {"letters after a whole sequence are keys", {"\x1b[1;5DD"}, {X(115), "D"}},
      {"a control byte cuts a sequence off", {"\x1b[1;\ry"}, {kNone, keys::kEnter, "y"}},
      {"a sequence cut short by a pause", {"\x1b[1;", "5D"}, {kNone, "5", "D"}},
      {"SS3 cut short", {"\x1bO", "Q"}, {kNone, "Q"}},
  });
}

// An Esc followed by a pause is given after kEscapeDelay. The d a second later is then an ordinary
// key, as only [ or O soon after a lone Esc can be the tail of its sequence.
TEST(KeyReaderTest, JoinsSplitSequencesAndTellsEscFromThem) {
  // Each character comes from its own read in all of these; only a pause
  // longer than the delays ends a sequence.
  Check({
      {"Esc alone", {"\x1b"}, {kEsc}},
      {"Esc, a pause, a letter", {"\x1b", "d"}, {kEsc, "d"}},
      {"Esc then an arrow", {"\x1b", "\x1b[C"}, {kEsc, keys::kRight}},
      {"Esc, a pause, Esc", {"\x1b", "\x1b"}, {kEsc, kEsc}},
      {"keys typed ahead keep their order",
       {"ab\x1b[Dc\x1bOHd\x1b"},
       {"a", "b", keys::kLeft, "c", keys::kHome, "d", kEsc}},
  });
}

// Some literals are split after \x1b because a hex escape takes every hex digit that follows:
// "\x1bb" would be one oversized character, not Esc and b. Two Escs are Alt+Esc unless a sequence
// follows the second: ESC ESC [ D is Alt+Left, but ESC ESC q is Alt+Esc and then q.
TEST(KeyReaderTest, AnEscSentWithAKeyIsItsAlt) {
  Check({
      {"Alt+letters, either case",
       {"\x1b"
        "b\x1b"
        "A\x1bz"},
       {X(48), X(30), X(44)}},
      {"Alt+digits, shifted or not",
       {"\x1b"
        "1\x1b"
        "0\x1b!\x1b="},
       {X(120), X(129), X(120), X(131)}},
      {"Alt+punctuation of the enhanced keyboard",
       {"\x1b[\x1b]", "\x1b;\x1b'\x1b`\x1b\\\x1b,\x1b.\x1b/"},
       {kNone, X(27), X(39), X(40), X(41), X(43), X(51), X(52), X(53)}},
      {"Alt+Backspace, Enter, Tab, Esc",
       {"\x1b\x7f\x1b\b\x1b\r\x1b\t\x1b\x1b"},
       {X(14), X(14), X(28), X(165), X(1)}},
      {"Alt with what has no Alt code", {"\x1b\x01\x1b \x1b\xc3"}, {kNone, kNone, kNone}},
      {"rxvt and PuTTY Alt+arrows and Alt+keys",
       {"\x1b\x1b[D\x1b\x1b[A\x1b\x1bOC\x1b\x1b[5~\x1b\x1b[3~"},
       {X(155), X(152), X(157), X(153), X(163)}},
      {"Alt+function keys in each spelling",
       {"\x1b\x1bOP\x1b\x1b[11~\x1b\x1b[[B\x1b\x1b[21~\x1b\x1b[24~"},
       {X(104), X(104), X(105), X(113), X(140)}},
      {"xterm's Alt+Left in both forms", {"\x1b[1;3D\x1b\x1b[D"}, {X(155), X(155)}},
      {"Alt with Ctrl, or on the keypad, has no code", {"\x1b\x1b[1;5D\x1b\x1bOp"}, {kNone, kNone}},
      {"Alt+Esc, then a letter", {"\x1b\x1bq"}, {X(1), "q"}},
  });
}

TEST(KeyReaderTest, AnEscThatCameApartFromTheNextKeyIsAKeyOfItsOwn) {
  struct TimedCase {
    const char* name;
    std::vector<std::pair<int, std::string>> chunks;  // the gap before each, in ms
    std::vector<std::string> keys;
  };
  // Three limits meet here. A gap of 5 ms, equal to kAltBurst, is still Alt, while 15 ms gives Esc
  // and b. Up to 50 ms after the Esc, a [ continues its sequence, so 40 ms gives Left but 60 ms
  // gives Esc and a key without meaning. Once the [ is in, the longer kStallDelay applies, so the
  // 90 ms gap in "split twice" does no harm.
  const TimedCase cases[] = {
      {"Alt as terminals send it", {{0, "\x1b"}, {kAltBurst.count(), "b"}}, {X(48)}},
      {"Esc and a letter typed quickly", {{0, "\x1b"}, {15, "b"}}, {kEsc, "b"}},
      {"Esc and a letter typed slowly", {{0, "\x1b"}, {45, "s"}}, {kEsc, "s"}},
      {"Esc and an arrow typed quickly", {{0, "\x1b"}, {10, "\x1b[D"}}, {kEsc, keys::kLeft}},
      {"a sequence split by a slow link", {{0, "\x1b"}, {40, "[D"}}, {keys::kLeft}},
      {"split twice", {{0, "\x1b"}, {45, "[1;"}, {90, "5D"}}, {X(115)}},
      {"Alt+arrow split after its Esc", {{0, "\x1b\x1b"}, {40, "[D"}}, {X(155)}},
      {"an Esc that nothing follows in time", {{0, "\x1b"}, {60, "[D"}}, {kEsc, kNone}},
      {"keys typed ahead keep their order",
       {{0, "a\x1b"}, {20, "b\x1b"}, {0, "c\x1b[Dd"}},
       {"a", kEsc, "b", X(46), keys::kLeft, "d"}},
  };
  for (const TimedCase& c : cases) {
    ScriptedInput input;
    for (const auto& [gap, bytes] : c.chunks) input.Add(milliseconds(gap), bytes);
    EXPECT_EQ(ReadAll(input), c.keys) << c.name;
  }
}

// Keys mean what they meant when they were typed, whether the program read
// them at once or was busy meanwhile; a sequence that a link stalls after
// any of its bytes is one key, or a key without meaning, never letters.
TEST(KeyReaderTest, KeysKeepTheMeaningOfTheirArrivalOverStallsAndBusyMoments) {
  struct TimedCase {
    const char* name;
    std::vector<std::pair<milliseconds, std::string>> chunks;  // the gap before each
    std::vector<std::string> keys;
  };
  const milliseconds stall = kStallDelay;
  // The stall limit is inclusive: 400 ms after the last byte still continues a sequence, 401 ms
  // does not.
  const milliseconds justPast = kStallDelay + milliseconds(1);
  // The stall is measured from the latest byte, not from the Esc. In the case stalled twice, the
  // Esc is given at 50 ms, [1 comes at 60 ms and ;5D at 460 ms: over 400 ms after the Esc, but
  // exactly 400 after the 1, so the tail is still one key. A line feed is dropped only straight
  // after a carriage return and within kAltBurst, so 30 ms apart, or in the order LF CR, they are
  // two Enters.
  const TimedCase cases[] = {
      {"Esc, then q 150 ms later", {{{}, "\x1b"}, {milliseconds(150), "q"}}, {kEsc, "q"}},
      {"Alt+q in one write", {{{}, "\x1bq"}}, {X(16)}},
      {"Left split 60 ms after its Esc", {{{}, "\x1b"}, {milliseconds(60), "[D"}}, {kEsc, kNone}},
      {"Up in SS3 split after its Esc", {{{}, "\x1b"}, {milliseconds(60), "OA"}}, {kEsc, kNone}},
      {"Right split 120 ms after ESC [", {{{}, "\x1b["}, {milliseconds(120), "C"}}, {keys::kRight}},
      {"Up stalled as long as a link may stall", {{{}, "\x1bO"}, {stall, "A"}}, {keys::kUp}},
      {"Ctrl+Left stalled after its Esc and again",
       {{{}, "\x1b"}, {milliseconds(60), "[1"}, {stall, ";5D"}},
       {kEsc, kNone}},
      {"the tail of a sequence at the end of the stall",
       {{{}, "\x1b"}, {stall, "[D"}},
       {kEsc, kNone}},
      {"letters past the stall after ESC [", {{{}, "\x1b["}, {justPast, "C"}}, {kNone, "C"}},
      {"letters past the stall after an Esc", {{{}, "\x1b"}, {justPast, "[D"}}, {kEsc, "[", "D"}},
      {"an Esc and a letter after it are no tail",
       {{{}, "\x1b"}, {milliseconds(60), "d"}},
       {kEsc, "d"}},
      {"CR LF in one burst is one Enter", {{{}, "\r\n"}}, {keys::kEnter}},
      {"CR and LF apart are two",
       {{{}, "\r"}, {milliseconds(30), "\n"}},
       {keys::kEnter, keys::kEnter}},
      {"CR LF twice, and a letter", {{{}, "\r\n\r\nx"}}, {keys::kEnter, keys::kEnter, "x"}},
      {"LF CR is two", {{{}, "\n\r"}}, {keys::kEnter, keys::kEnter}},
  };
  // Read as the bytes come, and read only a second after the last byte,
  // by a program that was busy meanwhile: the same keys.
  for (const bool busy : {false, true}) {
    for (const TimedCase& c : cases) {
      ScriptedInput input;
      milliseconds last{};
      for (const auto& [gap, bytes] : c.chunks) {
        input.Add(gap, bytes);
        last += gap;
      }
      // Every wait has run out before the first read, so only the arrivals can tell the keys
      // apart. For the Esc and the q 150 ms later, the reader asks at 1150 ms with a wait of 0 and
      // gets the q, sees that it arrived after the 50 ms limit, gives the Esc alone and keeps the
      // q for the next Read.
      if (busy) input.BusyUntil(last + ScriptedInput::kLongPause);
      EXPECT_EQ(ReadAll(input), c.keys) << c.name << (busy ? ", read late" : "");
    }
  }
}

TEST(KeyReaderTest, ALoneEscIsTakenWithinTheEscapeDelay) {
  ScriptedInput input;
  input.Add(milliseconds(0), "\x1b");
  KeyReader reader(input);
  EXPECT_EQ(reader.Read(milliseconds(-1)), kEsc);
  // The Esc arrives at 0 and the unlimited wait for it takes no time, so the clock shows just the
  // delay spent on what might follow.
  EXPECT_EQ(input.now(), kEscapeDelay);
  EXPECT_LE(kEscapeDelay, milliseconds(50));
}

// CSI u puts the key first and the modifiers second; modifyOtherKeys sends 27, the modifiers, then
// the key, ended by ~. So ESC [27;2u is Shift+Esc, but ESC [27;2;13~ is Shift+Enter. Further
// modifier bits are Super 8, Hyper 16, Meta 32, Caps Lock 64 and Num Lock 128. The locks are
// ignored: 194 is 1+1+64+128, plain Shift, and 133 is 1+4+128, plain Ctrl.
TEST(KeyReaderTest, TheKeysOfCsiUAndModifyOtherKeysAreTheKeysTheyName) {
  Check({
      {"Enter",
       {"\x1b[13u\x1b[13;2u\x1b[27;2;13~\x1b[13;5u\x1b[13;3u"},
       {keys::kEnter, keys::kEnter, keys::kEnter, "\n", X(28)}},
      {"Esc", {"\x1b[27u\x1b[27;2u\x1b[27;3u"}, {kEsc, kEsc, X(1)}},
      {"Tab", {"\x1b[9u\x1b[9;2u\x1b[27;5;9~\x1b[9;3u"}, {keys::kTab, X(15), X(148), X(165)}},
      {"Backspace",
       {"\x1b[127u\x1b[127;2u\x1b[127;5u\x1b[27;3;127~"},
       {keys::kBackspace, keys::kBackspace, "\x7f", X(14)}},
      {"letters and digits with their modifiers",
       {"\x1b[97;5u\x1b[97;2u\x1b[97;3u\x1b[49;2u\x1b[27;5;97~\x1b[27;3;49~"},
       {"\x01", "A", X(30), "!", "\x01", X(120)}},
      {"a character beyond ASCII", {"\x1b[233u"}, {"\x82"}},
      {"Ctrl+Alt has no code", {"\x1b[97;7u\x1b[27;7;13~"}, {kNone, kNone}},
      {"an Alt sent before one", {"\x1b\x1b[13u"}, {X(28)}},
      {"Caps Lock and Num Lock change no key",
       {"\x1b[98;129u\x1b[98;65u\x1b[98;194u\x1b[1;129D\x1b[1;133D\x1b[13;129u"},
       {"b", "b", "B", keys::kLeft, X(115), keys::kEnter}},
      {"Super, Hyper and Meta have no code",
       {"\x1b[98;9u\x1b[1;17D\x1b[98;33u"},
       {kNone, kNone, kNone}},
  });
}

TEST(KeyReaderTest, ABytePastTheLocaleIsOneKeyAndTheKeysAroundItStay) {
  {
    // The reader decodes with the locale in force when it reads, so the guard must live through
    // the whole Check. The byte \xe9 alone may begin a character; with the Z after it the pair is
    // invalid, so \xe9 becomes a key without meaning and Z is decoded afresh. The two bytes cut
    // short by a pause are given up after kEscapeDelay, one key each.
    const CharacterLocale utf8("C.UTF-8");
    Check({
        {"UTF-8 as typed", {"XY\xc3\xa9ZW"}, {"X", "Y", "\x82", "Z", "W"}},
        {"a Latin-1 byte", {"XY\xe9ZW"}, {"X", "Y", kNone, "Z", "W"}},
        {"a character cut short", {"A\xe2\x82", "Z"}, {"A", kNone, kNone, "Z"}},
        {"a stray byte inside a sequence",
         {"\x1b[\xff"
          "D"},
         {kNone, kNone, "D"}},
    });
  }
  {
    // The guard before it has gone with its block, so the two never overlap. Here neither byte of
    // the é can be decoded, which makes two keys without meaning.
    const CharacterLocale ascii("C");
    Check({{"UTF-8 in the C locale", {"XY\xc3\xa9ZW"}, {"X", "Y", kNone, kNone, "Z", "W"}}});
  }
}

TEST(KeyReaderTest, WaitsBrieflyForWhatFollowsAnEsc) {
  ScriptedInput input({"\x1b", "x"});
  KeyReader reader(input);
  EXPECT_EQ(reader.Read(std::chrono::milliseconds(-1)), kEsc);
  // Just two waits: one without limit for the Esc, one for what may follow it, so the reader does
  // not poll. The check must be fatal, as waits[1] is read next.
  ASSERT_EQ(input.waits.size(), 2u);
  EXPECT_LE(input.waits[1], std::chrono::milliseconds(50));  // the lone Esc's delay
  EXPECT_EQ(reader.Read(std::chrono::milliseconds(-1)), "x");
}

TEST(KeyReaderTest, TypedCharactersBeyondAsciiAreCodePage437) {
  const CharacterLocale utf8("C.UTF-8");
  ScriptedInput input({"\u00e9\u2591\u20ac"});
  // Code page 437 has é at 0x82 and the light shade at 0xb0 but no euro sign, which still uses up
  // its three bytes as one key.
  EXPECT_EQ(ReadAll(input), (std::vector<std::string>{"\x82", "\xb0", kNone}));
}

TEST(KeyReaderTest, NoKeyInTimeGivesNothing) {
  ScriptedInput input;
  KeyReader reader(input);
  // A timeout of 0 still asks for a byte once before giving up, and returns without the clock
  // having moved.
  EXPECT_EQ(reader.Read(milliseconds(0)), "");
}

}  // namespace
}  // namespace mirnovet
