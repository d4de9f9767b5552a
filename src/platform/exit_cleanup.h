// What must happen however the program ends: the terminal goes back to its
// normal state and the temporary files go away, also on SIGINT, SIGTERM and
// SIGHUP (exit status 128 + signal). Everything the signal handler uses
// lives in fixed static storage and is touched only with async-signal-safe
// calls.
#pragma once

#include <string>
#include <string_view>

struct termios;

namespace mirnovet {

// The temporary files that a signal should remove. At most
// kMaxTemporaryFiles paths of at most kMaxTemporaryPathLength bytes are kept;
// registering returns false when the path does not fit, and the file is
// then simply not removed on a signal.
inline constexpr int kMaxTemporaryFiles = 8;
inline constexpr std::size_t kMaxTemporaryPathLength = 4095;
bool RegisterTemporaryFile(const std::string& hostPath);
void UnregisterTemporaryFile(const std::string& hostPath);

// How to put the terminal back without curses: the terminal settings from
// before start-up, and the bytes that leave the program's screen mode
// (normal attributes, visible cursor, keypad off, main screen). Kept until
// ForgetTerminalRestore, which the orderly shut-down calls once it has
// restored the terminal itself.
void SetTerminalRestore(int fd, const termios& saved, std::string_view resetSequence);
void ForgetTerminalRestore();

// Installs the handlers of SIGINT, SIGTERM, SIGHUP and SIGQUIT, an exit hook
// and a std::terminate hook that restore the terminal, and ignores SIGXFSZ
// so that a file grown past the size limit fails its write (and is
// reported) instead of ending the program. Call it before curses starts so
// that curses keeps its own hands off these signals.
void InstallExitHandlers();

// True once InstallExitHandlers has run: no signal but SIGKILL then ends
// the program in the middle of a write to a regular file.
bool ExitHandlersInstalled();

// Restores the terminal (when a restore is set) and removes the registered
// temporary files. Async-signal-safe.
void RunEmergencyCleanup() noexcept;

}  // namespace mirnovet
