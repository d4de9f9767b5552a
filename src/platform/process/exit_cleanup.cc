// The fixed-storage registry and the signal handler that uses it.
#include "platform/process/exit_cleanup.h"

#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/process/write_all.h"

namespace mirnovet {
namespace {

// A slot is published by setting `used` after the path is in place and
// withdrawn by clearing `used` before the path changes, so a handler that
// interrupts either never sees half a path.
// A path is removed only once `known` says which file the program made or
// emptied there, and only while the name still leads to that file.
struct TemporarySlot {
  volatile std::sig_atomic_t used = 0;
  volatile std::sig_atomic_t known = 0;
  dev_t device = 0;
  ino_t inode = 0;
  std::array<char, kMaxTemporaryPathLength + 1> path{};
};
std::array<TemporarySlot, kMaxTemporaryFiles> temporarySlots;

struct TerminalRestore {
  volatile std::sig_atomic_t active = 0;
  int fd = -1;
  termios saved{};
  std::array<char, 256> sequence{};
  std::size_t length = 0;
};
TerminalRestore terminalRestore;

struct CutBack {
  volatile std::sig_atomic_t armed = 0;
  int fd = -1;
  off_t size = 0;
};
CutBack cutBack;

bool exitHandlersInstalled = false;

// `active` is cleared only once the terminal is back, so that a signal that
// interrupts an orderly restore still finds one to make.
void RestoreTerminal() noexcept {
  if (!terminalRestore.active) return;
  WriteAll(terminalRestore.fd,
           std::string_view(terminalRestore.sequence.data(), terminalRestore.length));
  tcsetattr(terminalRestore.fd, TCSAFLUSH, &terminalRestore.saved);
  terminalRestore.active = 0;
}

void RemoveTemporaryFiles() noexcept {
  for (TemporarySlot& slot : temporarySlots) {
    if (!slot.used || !slot.known) continue;
    struct stat status {};
    if (lstat(slot.path.data(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_dev != slot.device || status.st_ino != slot.inode) {
      continue;  // not the program's file any more
    }
    unlink(slot.path.data());
  }
}

extern "C" void HandleExitSignal(int signalNumber) {
  RunEmergencyCleanup();
  _exit(128 + signalNumber);
}

extern "C" void CleanUpAtExit() {
  RunEmergencyCleanup();
}

// Remembers the terminate handler in force before ours, so that the usual
// report of an uncaught exception still follows the restore.
std::terminate_handler previousTerminate = nullptr;

void TerminateAfterCleanup() {
  RunEmergencyCleanup();
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

}  // namespace

bool RegisterTemporaryFile(const std::string& hostPath) {
  if (hostPath.size() > kMaxTemporaryPathLength) return false;
  for (TemporarySlot& slot : temporarySlots) {
    if (slot.used) continue;
    slot.known = 0;
    std::memcpy(slot.path.data(), hostPath.c_str(), hostPath.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.used = 1;
    return true;
  }
  return false;
}

void UnregisterTemporaryFile(const std::string& hostPath) {
  for (TemporarySlot& slot : temporarySlots) {
    if (slot.used && hostPath == slot.path.data()) {
      slot.used = 0;
      std::atomic_signal_fence(std::memory_order_seq_cst);
      return;
    }
  }
}

void IdentifyTemporaryFile(const std::string& hostPath, std::uint64_t device, std::uint64_t inode) {
  for (TemporarySlot& slot : temporarySlots) {
    if (!slot.used || hostPath != slot.path.data()) continue;
    slot.known = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.device = static_cast<dev_t>(device);
    slot.inode = static_cast<ino_t>(inode);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.known = 1;
    return;
  }
}

void SetTerminalRestore(int fd, const termios& saved, std::string_view resetSequence) {
  terminalRestore.active = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  terminalRestore.fd = fd;
  terminalRestore.saved = saved;
  terminalRestore.length = std::min(resetSequence.size(), terminalRestore.sequence.size());
  std::memcpy(terminalRestore.sequence.data(), resetSequence.data(), terminalRestore.length);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  terminalRestore.active = 1;
}

void ForgetTerminalRestore() {
  terminalRestore.active = 0;
}

void InstallExitHandlers() {
  if (exitHandlersInstalled) return;
  exitHandlersInstalled = true;
  struct sigaction action {};
  action.sa_handler = HandleExitSignal;
  sigemptyset(&action.sa_mask);
  // A second signal during the clean-up waits for the first to finish it.
  for (int signalNumber : kExitSignals) sigaddset(&action.sa_mask, signalNumber);
  const auto install = [&action](int signalNumber) {
    // A signal that was ignored at start (nohup) stays ignored.
    struct sigaction current {};
    sigaction(signalNumber, nullptr, &current);
    if (current.sa_handler != SIG_IGN) sigaction(signalNumber, &action, nullptr);
  };
  for (int signalNumber : kExitSignals) install(signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) {
    install(signalNumber);
  }
  signal(SIGXFSZ, SIG_IGN);
  std::atexit(CleanUpAtExit);
  previousTerminate = std::set_terminate(TerminateAfterCleanup);
}

void ArmCutBack(int fd, off_t size) {
  cutBack.fd = fd;
  cutBack.size = size;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  cutBack.armed = 1;
}

void DisarmCutBack() {
  cutBack.armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void RunEmergencyCleanup() noexcept {
  if (cutBack.armed) {
    const int ignored = ftruncate(cutBack.fd, cutBack.size);
    static_cast<void>(ignored);  // nothing more can be done on the way out
  }
  RestoreTerminal();
  RemoveTemporaryFiles();
}

}  // namespace mirnovet
