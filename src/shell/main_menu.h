// The main menu, the program's home loop, and the confirmation that ends it.
#pragma once

#include "screen/app.h"

namespace mirnovet {

enum class QuitAnswer { kDeclined, kConfirmed };

// The program's exit status after a confirmed quit.
inline constexpr int kQuitExitStatus = 0;

// Runs the main menu until the user confirms Quit, dispatching Setup,
// Directory and Go to their actions. Returns the exit status, with the
// screen cleared.
int MainMenu(App& app);

// Asks No/Yes with No selected. On Yes the screen is cleared and kConfirmed
// comes back; No and Esc give kDeclined.
QuitAnswer ConfirmQuit(App& app);

}  // namespace mirnovet
