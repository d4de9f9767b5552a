// Line editing keys for ReadLine.
#include "console/line_editor.h"

namespace mirnovet {
namespace {

constexpr char kScanLeft = 75, kScanRight = 77, kScanHome = 71, kScanEnd = 79;
constexpr char kScanInsert = 82, kScanDelete = 83;

}  // namespace

LineEditor::Outcome LineEditor::HandleKey(const std::string& key) {
  if (key.size() == 2 && key[0] == '\0') {
    switch (key[1]) {
      case kScanLeft: if (caret_ > 0) --caret_; break;
      case kScanRight: if (caret_ < text_.size()) ++caret_; break;
      case kScanHome: caret_ = 0; break;
      case kScanEnd: caret_ = text_.size(); break;
      case kScanInsert: insertMode_ = !insertMode_; break;
      case kScanDelete: if (caret_ < text_.size()) text_.erase(caret_, 1); break;
      default: break;
    }
    return Outcome::kEditing;
  }
  if (key.size() != 1) return Outcome::kEditing;
  const auto c = static_cast<unsigned char>(key[0]);
  if (c == '\r') return Outcome::kDone;
  if (c == '\b') {
    if (caret_ > 0) text_.erase(--caret_, 1);
  } else if (c == 27) {
    text_.clear();
    caret_ = 0;
  } else if (c >= 32 && c != 127) {
    Type(key[0]);
  }
  return Outcome::kEditing;
}

void LineEditor::Type(char c) {
  if (!insertMode_ && caret_ < text_.size()) {
    text_[caret_++] = c;
  } else if (text_.size() < maxLength_) {
    text_.insert(caret_++, 1, c);
  }
}

}  // namespace mirnovet
