// What must happen however the program ends: the terminal goes back to its
// normal state, a catalogue write cut short is taken back out, and the
// temporary files go away, also on every signal from outside whose default
// would end the program (exit status 128 + signal). Everything the signal handler uses lives in
// fixed static storage and is touched only with async-signal-safe calls.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>

struct termios;

namespace mirnovet {

// The signals that end the program through its clean-up: all whose default
// ends a program, but those a fault of the program raises (SIGSEGV,
// SIGABRT and the like), which keep their core dumps and the sanitizers'
// reports, and SIGXFSZ (see InstallExitHandlers). The real-time signals
// end it through the clean-up as well, though they are not held back.
inline constexpr int kExitSignals[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT,  SIGUSR1,
                                       SIGUSR2,   SIGALRM, SIGPIPE, SIGPOLL,  SIGPROF,
                                       SIGVTALRM, SIGXCPU, SIGPWR,  SIGSTKFLT};

// The temporary files that a signal should remove. At most
// kMaxTemporaryFiles paths of at most kMaxTemporaryPathLength bytes are kept;
// registering returns false when the path does not fit, and the file is
// then simply not removed on a signal.
inline constexpr int kMaxTemporaryFiles = 8;
inline constexpr std::size_t kMaxTemporaryPathLength = 4095;
// A registered file is removed only once IdentifyTemporaryFile has said
// which file the program wrote there, and only while the name still leads
// to it: nothing the program did not make or empty itself is removed.
bool RegisterTemporaryFile(const std::string& hostPath);
void IdentifyTemporaryFile(const std::string& hostPath, std::uint64_t device, std::uint64_t inode);
void UnregisterTemporaryFile(const std::string& hostPath);

// How to put the terminal back without curses: the terminal settings from
// before start-up, and the bytes that leave the program's screen mode
// (normal attributes, visible cursor, keypad off, main screen). Kept until
// ForgetTerminalRestore, which the orderly shut-down calls once it has
// restored the terminal itself.
void SetTerminalRestore(int fd, const termios& saved, std::string_view resetSequence);
void ForgetTerminalRestore();

// Installs the handlers of the exit signals, an exit hook
// and a std::terminate hook that restore the terminal, and ignores SIGXFSZ
// so that a file grown past the size limit fails its write (and is
// reported) instead of ending the program. Call it before curses starts so
// that curses keeps its own hands off these signals.
void InstallExitHandlers();

// How a write that must never stay half done (one archive's catalogue
// lines) is kept whole against a signal that would end the program.
enum class InterruptedWrite : std::uint8_t {
  // The signals are held back until the write, and the cutting back of a
  // failed one, are done: for code that runs without the exit handlers
  // (tests, tools).
  kHoldSignals,
  // The exit handlers cut the file back themselves (ArmCutBack), at no cost
  // to the write: for the program, which has installed them.
  kExitHandlersCutBack,
};

// While one archive's lines go into the catalogue: should a signal end the
// program before DisarmCutBack, the file open as `fd` is first cut back to
// `size`, so that no part of an archive's lines stays in it.
void ArmCutBack(int fd, off_t size);
void DisarmCutBack();

// Restores the terminal (when a restore is set) and removes the registered
// temporary files. Async-signal-safe.
void RunEmergencyCleanup() noexcept;

}  // namespace mirnovet
