// Entering a new drive and path for one of the three path settings, with the
// checks of its form and of the directory's existence.
#pragma once

#include "screen/app.h"

namespace mirnovet {

// Shows the current PathEntry on row 3, reads a new one on row 4 and asks
// again until an entry passes; leaves the accepted entry in PathEntry, as
// typed with '/' read as '\', less one trailing backslash.
void EnterPath(App& app);

// The error screen for a rejected entry; returns after a key.
void ShowPathNotFound(App& app);

// Each lets the user enter a new value for one setting, stores it in upper
// case with "." and ".." resolved and shows it in the setting's field of the
// panel.
void ChangeArchivePath(App& app);
void ChangeCatalogPath(App& app);
void ChangeTemporaryPath(App& app);

}  // namespace mirnovet
