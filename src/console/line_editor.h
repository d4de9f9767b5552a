// The editing of one typed line: the text, the caret and insert mode, driven
// by PC key strings. It knows nothing of the screen.
#pragma once

#include <cstddef>
#include <string>

namespace mirnovet {

class LineEditor {
 public:
  enum class Outcome { kEditing, kDone };

  explicit LineEditor(std::size_t maxLength) : maxLength_(maxLength) {}

  // Takes one key: printable characters are typed (inserted in insert mode,
  // otherwise written over the character at the caret), Backspace, Del,
  // Left, Right, Home and End edit and move, Ins toggles insert mode, Esc
  // empties the line, and Enter ends it. Other keys are ignored.
  Outcome HandleKey(const std::string& key);

  const std::string& text() const { return text_; }
  std::size_t caret() const { return caret_; }
  bool insertMode() const { return insertMode_; }

 private:
  void Type(char c);

  std::size_t maxLength_;
  std::string text_;
  std::size_t caret_ = 0;
  bool insertMode_ = false;
};

}  // namespace mirnovet
