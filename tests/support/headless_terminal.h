// A terminal without a display: keys come from a script, and what the
// program would have shown is kept for tests to look at.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/terminal/pc_keys.h"  // the keys tests type
#include "platform/terminal/terminal.h"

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

  void Refresh(const ScreenImage& image) override;
  std::string ReadKey(std::chrono::milliseconds timeout) override;
  void Tone(int frequency, double ticks) override { tones_.push_back({frequency, ticks}); }
  void FramePause() override { ++framePauses_; }

 private:
  std::deque<std::string> keys_;
  std::vector<ToneRecord> tones_;
  int refreshCount_ = 0;
  int framePauses_ = 0;
  CursorShape lastCursorShape_ = CursorShape::kHidden;
};

}  // namespace mirnovet
