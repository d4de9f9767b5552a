// Scripted keys in, refresh counts and tones out.
#include "support/headless_terminal.h"

namespace mirnovet {

// Scripted keys queue at the back of keys_ and ReadKey takes them from the front, while Refresh
// keeps a count and the last cursor shape.
void HeadlessTerminal::TypeText(std::string_view text) {
  for (char c : text) keys_.push_back(std::string(1, c));
}

void HeadlessTerminal::TypeKeys(std::initializer_list<std::string> keys) {
  for (const std::string& key : keys) keys_.push_back(key);
}

void HeadlessTerminal::Refresh(const ScreenImage& image) {
  ++refreshCount_;
  lastCursorShape_ = image.cursorShape;
}

std::string HeadlessTerminal::ReadKey(std::chrono::milliseconds timeout) {
  if (keys_.empty()) {
    // A negative timeout means waiting without end, which an empty script cannot satisfy.
    if (timeout.count() < 0) throw KeyScriptExhausted();
    return "";
  }
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

}  // namespace mirnovet
