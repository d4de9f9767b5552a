// A terminal without a display: keys come from a script, and what the
// program would have shown is kept for tests to look at.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/terminal.h"

namespace mirnovet {

// Thrown when the program waits for a key and the script has none left, so
// that a test never hangs on a missing key.
class KeyScriptExhausted : public std::runtime_error {
 public:
  KeyScriptExhausted() : std::runtime_error("the key script has no keys left") {}
};

struct ToneRecord {
  int frequency;
  double ticks;
  bool operator==(const ToneRecord&) const = default;
};

class HeadlessTerminal : public Terminal {
 public:
  // Appends keys to the script, in the order they will be read.
  void Type(const std::string& key) { keys_.push_back(key); }
  void TypeText(std::string_view text);  // one key per character
  void TypeKeys(std::initializer_list<std::string> keys);

  std::size_t KeysLeft() const { return keys_.size(); }
  const std::vector<ToneRecord>& tones() const { return tones_; }
  int refreshCount() const { return refreshCount_; }
  int framePauses() const { return framePauses_; }
  CursorShape lastCursorShape() const { return lastCursorShape_; }
  void SetColours(bool colours) { colours_ = colours; }

  void Refresh(const ScreenImage& image) override;
  std::string ReadKey(std::chrono::milliseconds timeout) override;
  void Tone(int frequency, double ticks) override { tones_.push_back({frequency, ticks}); }
  void FramePause() override { ++framePauses_; }
  bool HasColours() const override { return colours_; }

 private:
  std::deque<std::string> keys_;
  std::vector<ToneRecord> tones_;
  int refreshCount_ = 0;
  int framePauses_ = 0;
  CursorShape lastCursorShape_ = CursorShape::kHidden;
  bool colours_ = true;
};

// PC key strings for the extended keys.
namespace keys {
inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";
inline const std::string kBackspace = "\b";
inline const std::string kTab = "\t";
inline std::string Extended(char scanCode) {
  return std::string{'\0', scanCode};
}
inline const std::string kUp = Extended(72);
inline const std::string kDown = Extended(80);
inline const std::string kLeft = Extended(75);
inline const std::string kRight = Extended(77);
inline const std::string kHome = Extended(71);
inline const std::string kEnd = Extended(79);
inline const std::string kPageUp = Extended(73);
inline const std::string kPageDown = Extended(81);
inline const std::string kInsert = Extended(82);
inline const std::string kDelete = Extended(83);
inline std::string Function(int n) {
  return Extended(static_cast<char>(58 + n));
}  // F1-F10
}  // namespace keys

}  // namespace mirnovet
