// The fixed parts of the main screen: the title lines, the settings panel,
// the mode word, and the small helpers that every menu and prompt uses.
#pragma once

#include <string_view>

#include "screen/app.h"

namespace mirnovet {

// The title on row 1 and the rules on rows 2 and 5.
void DrawTitleLines(App& app);
// The labels and the three paths and catalogue file name on rows 6 to 9.
void DrawSettingsPanel(App& app);

enum class Blink { kSteady, kBlinking };

// Makes (word, blink) the ModeIndicator and paints it at row 1 from column 72.
void ShowMode(App& app, std::string_view word, Blink blink);
// Blanks rows 3 and 4 and hides the cursor.
void ClearPromptRows(App& app);
// Waits for one key and drops it.
void WaitKey(App& app);

// The error screen on the prompt rows: a tone, "ERROR" blinking, `message`
// on row 3 and "Press any key to continue..." on row 4 until a key comes (a
// message longer than row 3 goes on on row 4 before it, see error_rows.h);
// the rows are blank again when it returns and the mode word is still
// "ERROR" for the caller to replace.
void ShowErrorScreen(App& app, std::string_view message);

}  // namespace mirnovet
