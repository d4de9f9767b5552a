// A headless terminal that also keeps what was shown: the screen at every
// refresh, and the screen as it stood when each key was read.
#pragma once

#include <vector>

#include "support/headless_terminal.h"

namespace mirnovet {

class RecordingTerminal : public HeadlessTerminal {
 public:
  const std::vector<CellGrid>& refreshes() const { return refreshes_; }
  // TextScreen::NextKey refreshes before it reads, so entry i is what the
  // user saw when pressing the i-th key.
  const std::vector<CellGrid>& screensAtKeys() const { return screensAtKeys_; }

  void Refresh(const ScreenImage& image) override {
    HeadlessTerminal::Refresh(image);
    refreshes_.push_back(image.cells);
  }

  std::string ReadKey(std::chrono::milliseconds timeout) override {
    std::string key = HeadlessTerminal::ReadKey(timeout);
    if (!key.empty() && !refreshes_.empty()) screensAtKeys_.push_back(refreshes_.back());
    return key;
  }

 private:
  std::vector<CellGrid> refreshes_;
  std::vector<CellGrid> screensAtKeys_;
};

}  // namespace mirnovet
