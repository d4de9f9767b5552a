// The editing of one typed line: the text, the caret and insert mode, driven
// by PC key strings. It knows nothing of the screen.
#pragma once

#include <cstddef>
#include <string>

namespace mirnovet {

class LineEditor {
 public:
  // kNoMeaning: the key means nothing in a typed line (a function key, Up,
  // Tab, a control character, an Alt key, a character for which the line
  // has no room); the line is as it was and the caller sounds the tone.
  enum class Outcome { kEditing, kDone, kNoMeaning };

  explicit LineEditor(std::size_t maxLength) : maxLength_(maxLength) {}

  // Takes one key: printable characters are typed (inserted in insert mode,
  // otherwise written over the character at the caret), Backspace, Del,
  // Left, Right, Home and End edit and move, Ins toggles insert mode, Esc
  // empties the line, and Enter ends it. Every other key means nothing.
  Outcome HandleKey(const std::string& key);

  const std::string& text() const { return text_; }
  std::size_t caret() const { return caret_; }
  bool insertMode() const { return insertMode_; }

 private:
  bool Type(char c);  // false when the line has no room

  std::size_t maxLength_;
  std::string text_;
  std::size_t caret_ = 0;
  bool insertMode_ = false;
};

}  // namespace mirnovet
