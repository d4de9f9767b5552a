// RunMenu: painting the menu bar and its key loop.
#include "screen/menu_bar.h"

#include "platform/terminal/pc_keys.h"
#include "screen/main_screen.h"

namespace mirnovet {
namespace {

constexpr int kNamesRow = 3;
constexpr int kDescriptionRow = 4;
constexpr int kBarWidth = 58;
constexpr std::string_view kSeparator = "  ";
constexpr int kLastUnfoldedCode = 90;  // 'Z'
constexpr int kFoldDistance = 32;
constexpr int kToneFrequency = 165;
constexpr double kToneTicks = 4;

// Pads but never cuts. PaintBar reads 58 characters by index, so a shorter text must be filled up
// first; anything beyond 58 is not painted.
std::string PaddedToBar(std::string text) {
  if (text.size() < kBarWidth) text.resize(kBarWidth, ' ');
  return text;
}

// Each column builds on the one before, so item 1 is set first. With Setup, Directory, Go and
// Quit: 1, then 1 + 5 + 2 = 8, 8 + 9 + 2 = 19, 19 + 2 + 2 = 23.
void ComputeStartColumns(MenuTable& menu) {
  menu.Item(1).startColumn = 1;
  for (int i = 2; i <= menu.count; ++i) {
    const MenuItem& previous = menu.Item(i - 1);
    menu.Item(i).startColumn =
        previous.startColumn + static_cast<int>(previous.name.size() + kSeparator.size());
  }
}

// All seven slots count, the empty ones too, so that every name stands at
// its start column.
std::string NamesText(const MenuTable& menu) {
  std::string text = menu.Item(1).name;
  for (int i = 2; i <= MenuTable::kSlots; ++i) {
    text += kSeparator;
    text += menu.Item(i).name;
  }
  return PaddedToBar(std::move(text));
}

// The end is exclusive: "Go" at column 19 covers 19 and 20. An empty name covers no column.
bool InName(const MenuItem& item, int column) {
  return item.startColumn <= column &&
         column < item.startColumn + static_cast<int>(item.name.size());
}

// Row 4 gets characters but keeps its attributes. `selection` must already be a valid slot, as
// Item does not check its number.
void PaintBar(App& app) {
  const MenuTable& menu = app.menu;
  const MenuItem& selected = menu.Item(menu.selection);
  const std::string description = PaddedToBar(selected.description);
  const std::string names = NamesText(menu);
  for (int c = 1; c <= kBarWidth; ++c) {
    const auto index = static_cast<std::size_t>(c - 1);
    app.screen.PutAttribute(kNamesRow, c,
                            InName(selected, c) ? HighlightAttribute : NormalAttribute);
    app.screen.PutCharacter(kDescriptionRow, c, static_cast<std::uint8_t>(description[index]));
    app.screen.PutCharacter(kNamesRow, c, static_cast<std::uint8_t>(names[index]));
  }
}

void SetNameAttribute(App& app, const MenuItem& item, std::uint8_t attribute) {
  const int end = item.startColumn + static_cast<int>(item.name.size());
  for (int c = item.startColumn; c < end; ++c) app.screen.PutAttribute(kNamesRow, c, attribute);
}

// Codes above 'Z' move down by 32: a-z become A-Z, and so does every other
// code above 90 (bytes are unsigned, so 128-255 too).
std::string Folded(const std::string& key) {
  // The key must not be empty. An extended key begins with code 0, so it comes back whole and its
  // two characters can never equal a one-letter name start.
  const auto code = static_cast<std::uint8_t>(key[0]);
  if (code <= kLastUnfoldedCode) return key;
  return std::string(1, static_cast<char>(code - kFoldDistance));
}

// The letter choice, or "" when no item's first letter matches. The later
// of two matching items wins.
std::string MatchLetter(MenuTable& menu, const std::string& key) {
  std::string choice;
  for (int j = 1; j <= menu.count; ++j) {
    // Names are compared as stored, without folding, so a name must start with a character that
    // Folded can yield: "g" (103) becomes "G" (71) and finds "Go".
    if (menu.Item(j).name.substr(0, 1) == key) {
      choice = key;
      menu.selection = j;
    }
  }
  return choice;
}

}  // namespace

// Takes at most kSlots entries, since Item does not check its number. The texts are copied into
// the menu.
void FillMenu(MenuTable& menu, std::initializer_list<MenuEntry> entries) {
  menu.count = static_cast<int>(entries.size());
  int slot = 1;
  for (const MenuEntry& entry : entries) {
    menu.Item(slot).name = std::string(entry.name);
    menu.Item(slot).description = std::string(entry.description);
    ++slot;
  }
  // NamesText joins all the slots, so names left from a longer menu would show up in this one.
  for (; slot <= MenuTable::kSlots; ++slot) menu.Item(slot).name.clear();
}

std::string RunMenu(App& app) {
  MenuTable& menu = app.menu;
  ComputeStartColumns(menu);
  PaintBar(app);
  // PaintBar has just lit the selected name; MoveHighlight relies on this to know which name to
  // put back to normal.
  menu.highlighted = menu.selection;
  if (app.mode.word != "MENU") ShowMode(app, "MENU", Blink::kSteady);
  for (;;) {
    const std::string key = app.screen.NextKey();
    if (key.empty()) continue;
    if (key == keys::kRight || key == keys::kLeft) {
      // This may step to 0 or count + 1; MoveHighlight brings it back into range before the slot
      // is used.
      menu.selection += key == keys::kRight ? 1 : -1;
      MoveHighlight(app);
      continue;
    }
    if (key == keys::kEnter) return menu.Item(menu.selection).name.substr(0, 1);
    if (key == keys::kEsc) return "ESC";
    const std::string choice = MatchLetter(menu, Folded(key));
    if (!choice.empty()) return choice;
    app.screen.Tone(kToneFrequency, kToneTicks);
  }
}

void MoveHighlight(App& app) {
  MenuTable& menu = app.menu;
  if (menu.selection > menu.count) menu.selection = 1;
  if (menu.selection < 1) menu.selection = menu.count;
  // The old name is put back first: in a one-item menu both are the same name, and the highlight
  // must be written last.
  SetNameAttribute(app, menu.Item(menu.highlighted), NormalAttribute);
  const MenuItem& selected = menu.Item(menu.selection);
  SetNameAttribute(app, selected, HighlightAttribute);
  // No padding here, so a description needs trailing blanks of its own to cover a longer one shown
  // before it.
  for (std::size_t i = 0; i < selected.description.size(); ++i) {
    app.screen.PutCharacter(kDescriptionRow, static_cast<int>(i) + 1,
                            static_cast<std::uint8_t>(selected.description[i]));
  }
  menu.highlighted = menu.selection;
}

}  // namespace mirnovet
