// The one menu bar of rows 3 and 4 that every menu of the program uses: the
// MenuTable's names with the selected one highlighted, and its description.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "screen/app.h"

namespace mirnovet {

// One item for FillMenu.
struct MenuEntry {
  std::string_view name;
  std::string_view description;
};

// Makes `entries` the menu's items 1 to `count` and empties the names of the
// slots above them. `selection` is left as it is.
void FillMenu(MenuTable& menu, std::initializer_list<MenuEntry> entries);

// Paints the MenuTable on rows 3 and 4 (columns 1-58), shows "MENU" unless it
// is already the mode word, and waits for a key: Left and Right move the
// highlight, Enter chooses the highlighted item, an item's first letter
// (either case) chooses that item, Esc leaves. Any other key sounds a tone.
// Returns the chosen item's first letter or "ESC"; `selection` then holds
// the chosen item (the highlighted one for Esc). A letter choice does not
// move the highlight.
std::string RunMenu(App& app);

// After an arrow key has changed `selection`: wraps it into 1..count, moves
// the highlight from `highlighted` to it and writes its description's own
// characters over row 4.
void MoveHighlight(App& app);

}  // namespace mirnovet
