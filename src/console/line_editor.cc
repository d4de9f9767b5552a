// Line editing keys for ReadLine.
#include "console/line_editor.h"

#include "platform/terminal/pc_keys.h"

namespace mirnovet {

// Keeps caret_ within 0..text_.size(). A move or deletion that has nowhere to go still counts as
// editing, so ReadLine sounds no tone for it.
LineEditor::Outcome LineEditor::HandleKey(const std::string& key) {
  if (key.size() == 2 && key[0] == '\0') {
    switch (key[1]) {
      case scan::kLeft:
        if (caret_ > 0) --caret_;
        break;
      case scan::kRight:
        if (caret_ < text_.size()) ++caret_;
        break;
      case scan::kHome:
        caret_ = 0;
        break;
      case scan::kEnd:
        caret_ = text_.size();
        break;
      case scan::kInsert:
        insertMode_ = !insertMode_;
        break;
      case scan::kDelete:
        if (caret_ < text_.size()) text_.erase(caret_, 1);
        break;
      default:
        return Outcome::kNoMeaning;
    }
    return Outcome::kEditing;
  }
  if (key.size() != 1) return Outcome::kNoMeaning;
  // Unsigned, because codes from 128 up would be negative in a signed char and fall under c < 32.
  const auto c = static_cast<unsigned char>(key[0]);
  if (c == keys::kEnterCharacter) return Outcome::kDone;
  if (c == keys::kBackspaceCharacter) {
    if (caret_ > 0) text_.erase(--caret_, 1);
  } else if (c == keys::kEscCharacter) {
    text_.clear();
    caret_ = 0;
  } else if (c < 32 || c == 127 || !Type(key[0])) {
    return Outcome::kNoMeaning;
  }
  return Outcome::kEditing;
}

bool LineEditor::Type(char c) {
  // Overwriting keeps the length, so a full line still accepts it: "abc" with the caret at 1 takes
  // x and becomes "axc". At the end of the text both modes append, which needs room.
  if (!insertMode_ && caret_ < text_.size()) {
    text_[caret_++] = c;
  } else if (text_.size() < maxLength_) {
    text_.insert(caret_++, 1, c);
  } else {
    return false;
  }
  return true;
}

}  // namespace mirnovet
