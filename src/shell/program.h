// The program proper, run on a screen that is already set up.
#pragma once

#include "console/text_screen.h"
#include "platform/archives/archive_formats.h"
#include "platform/archives/member_checks.h"
#include "platform/process/exit_cleanup.h"
#include "screen/app.h"
#include "shell/start_drives.h"

namespace mirnovet {

class ArchiveLedger;

// Runs Mirnovet on `screen` with `start`'s drives and returns the exit
// status. `catalogueWrites` is kExitHandlersCutBack once the exit handlers
// are installed (the curses terminal installs them). `formats` is what
// --formats chose, `checks` what --test and --nested asked for; `ledger`
// the collection of --db, and `recorded` what --again makes of its disks.
int RunMirnovet(TextScreen& screen, InterruptedWrite catalogueWrites, StartingDrives& start,
                ArchiveFormats formats = {}, MemberChecks checks = {},
                ArchiveLedger* ledger = nullptr, RecordedDisks recorded = RecordedDisks::kPassBy);

}  // namespace mirnovet
