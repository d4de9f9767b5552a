// Start-up and the fixed parts of the main screen: the display buffer, the
// Settings' defaults, the title lines, the settings panel, the mode word,
// and the two small helpers that every menu and prompt uses.
#pragma once

#include <string_view>

#include "shell/app.h"

namespace mirnovet {

// Clears the screen and draws everything that stands before the first menu.
void StartUp(App& app);

void ChooseDisplayBuffer(App& app);
void InitSettings(App& app);
void DrawTitleLines(App& app);
void DrawSettingsPanel(App& app);

// Makes (word, blinking) the ModeIndicator and paints it at row 1 from column 72.
void ShowMode(App& app, std::string_view word, bool blinking);
// Blanks rows 3 and 4 and hides the cursor.
void ClearPromptRows(App& app);
// Waits for one key and drops it.
void WaitKey(App& app);

}  // namespace mirnovet
