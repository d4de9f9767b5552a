// The ncursesw renderer and keyboard.
#include "platform/terminal/curses_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <string_view>

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

#include "platform/base/cp437.h"
#include "platform/process/exit_cleanup.h"
#include "platform/process/signals_held.h"
#include "platform/terminal/arrival_reader.h"

namespace mirnovet {
namespace {

constexpr int kFramePauseMs = 20;
constexpr std::string_view kSizeNotice = "Mirnovet needs a terminal of at least 80 x 25 characters";

// PC colour numbers 0-7 (black, blue, green, cyan, red, magenta, brown,
// light grey) in curses' order.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Line-drawing glyphs by LineGlyph; read at run time since the ACS values
// exist only once curses has started.
chtype AcsFor(LineGlyph glyph) {
  switch (glyph) {
    case LineGlyph::kNone:
      return 0;
    case LineGlyph::kHorizontal:
      return ACS_HLINE;
    case LineGlyph::kVertical:
      return ACS_VLINE;
    case LineGlyph::kUpperLeft:
      return ACS_ULCORNER;
    case LineGlyph::kUpperRight:
      return ACS_URCORNER;
    case LineGlyph::kLowerLeft:
      return ACS_LLCORNER;
    case LineGlyph::kLowerRight:
      return ACS_LRCORNER;
    case LineGlyph::kTeeRight:
      return ACS_LTEE;
    case LineGlyph::kTeeLeft:
      return ACS_RTEE;
    case LineGlyph::kTeeUp:
      return ACS_BTEE;
    case LineGlyph::kTeeDown:
      return ACS_TTEE;
    case LineGlyph::kCross:
      return ACS_PLUS;
    case LineGlyph::kShadeLight:
      return ACS_BOARD;
    case LineGlyph::kShadeMedium:
      return ACS_CKBOARD;
    case LineGlyph::kBlock:
      return ACS_BLOCK;
    case LineGlyph::kDiamond:
      return ACS_DIAMOND;
    case LineGlyph::kDegree:
      return ACS_DEGREE;
    case LineGlyph::kPlusMinus:
      return ACS_PLMINUS;
    case LineGlyph::kBullet:
      return ACS_BULLET;
    case LineGlyph::kLessEqual:
      return ACS_LEQUAL;
    case LineGlyph::kGreaterEqual:
      return ACS_GEQUAL;
    case LineGlyph::kPi:
      return ACS_PI;
    case LineGlyph::kSterling:
      return ACS_STERLING;
    case LineGlyph::kArrowUp:
      return ACS_UARROW;
    case LineGlyph::kArrowDown:
      return ACS_DARROW;
    case LineGlyph::kArrowLeft:
      return ACS_LARROW;
    case LineGlyph::kArrowRight:
      return ACS_RARROW;
  }
  return 0;
}

bool LocaleIsUtf8() {
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

bool LocaleCanShow(wchar_t character) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, character, &state) != static_cast<std::size_t>(-1);
}

// `bytes` without terminfo's padding marks ($<2>, $<5*/>): they are meant
// for tputs, which waits for them, and written raw they would show. Sent
// straight to the terminal the bytes go without the wait, which no
// terminal emulator needs.
std::string WithoutPadding(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    if (bytes.starts_with("$<")) {
      const std::size_t end = bytes.find('>');
      if (end != std::string_view::npos &&
          bytes.substr(2, end - 2).find_first_not_of("0123456789.*/") == std::string_view::npos) {
        bytes.remove_prefix(end + 1);
        continue;
      }
    }
    out.push_back(bytes.front());
    bytes.remove_prefix(1);
  }
  return out;
}

// The terminfo string for `name`, or "" when the terminal has none; without
// its padding, for writing straight to the terminal.
std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
  return WithoutPadding(value);
}

// The bytes that give the cursor its shapes while a line is typed, and
// give it back its own. Terminfo's Ss where the terminal has it; the Linux
// console's own sequence; else DECSCUSR for the terminal families that
// take it though their terminfo entries do not say so. The user's own
// shape is DECSCUSR 0, never terminfo's Se, which names one fixed shape
// (a steady block for xterm) whatever the user had. The PC's cursor
// blinks, so the blinking shapes are taken; a terminal has no half block,
// and the full block is the nearest.
CursorShapes ShapesForTerminal() {
  CursorShapes shapes;
  const std::string set = Capability("Ss");
  const char* term = std::getenv("TERM");
  const std::string_view name = term == nullptr ? "" : term;
  if (!set.empty()) {
    const auto withParameter = [&set](int parameter) {
      const char* bytes = tiparm(set.c_str(), parameter);
      return WithoutPadding(bytes == nullptr ? "" : bytes);
    };
    shapes.underline = withParameter(3);
    shapes.halfBlock = withParameter(1);
    shapes.normal = withParameter(0);
  } else if (name.starts_with("linux")) {
    shapes = {"\x1b[?2c", "\x1b[?4c", "\x1b[?0c"};
  } else if (name.starts_with("screen") || name.starts_with("tmux") || name.starts_with("xterm") ||
             name.starts_with("rxvt-unicode")) {
    shapes = {"\x1b[3 q", "\x1b[1 q", "\x1b[0 q"};
  }
  return shapes;
}

// What leaves the program's screen mode, for a restore without curses. The
// cursor goes to a fresh line below the screen's last row first: a terminal
// without an alternate screen keeps the last frame, and the shell's prompt
// then comes below it rather than in its middle (on the alternate screen
// the move is undone with it). The user's cursor shape comes last:
// terminfo's normal cursor may carry a shape or a blink of its own
// (xterm's stops the blinking).
std::string ResetSequence(const CursorShapes& shapes) {
  std::string belowScreen;
  const std::string move = Capability("cup");
  if (!move.empty()) {
    const char* bytes = tiparm(move.c_str(), kScreenRows - 1, 0);
    if (bytes != nullptr) belowScreen = WithoutPadding(bytes) + "\r\n";
  }
  return Capability("sgr0") + belowScreen + Capability("cnorm") + Capability("rmkx") +
         Capability("rmcup") + shapes.normal;
}

// Ctrl-S and Ctrl-Q are keys while the program runs, not the terminal's
// flow control, which would freeze the screen with no sign until Ctrl-Q.
// Curses is told, so that it sets the terminal so again after a Ctrl-Z;
// leaving puts back the settings from before start-up, flow control and all.
void TurnFlowControlOff() {
  termios settings{};
  if (tcgetattr(STDIN_FILENO, &settings) != 0) return;
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
  tcsetattr(STDIN_FILENO, TCSANOW, &settings);
  def_prog_mode();
}

// What shows the blinking cells where the terminal cannot blink: bold and
// underline, or standout, as far as the terminal has them.
attr_t BlinkingAttributes() {
  const attr_t available = termattrs();
  if ((available & A_BLINK) != 0) return A_BLINK;
  const attr_t marked = available & (A_BOLD | A_UNDERLINE);
  return marked != 0 ? marked : (available & A_STANDOUT);
}

// Refuses a terminal that curses could start on but that cannot show the
// screen: one that cannot put its cursor on a given row and column.
void RequireCursorAddressing() {
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
    throw std::runtime_error("cannot use this terminal (is TERM right?)");
  }
  const bool addressable = !Capability("cup").empty();
  del_curterm(cur_term);
  if (!addressable) {
    throw std::runtime_error(
        "cannot use this terminal: it cannot move its cursor (is TERM right?)");
  }
}

// Writes terminal bytes straight to the terminal. Curses' putp would go
// through stdio's buffer, which curses itself does not flush.
void SendToTerminal(const std::string& bytes) {
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const ssize_t n = write(STDOUT_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a terminal that is gone needs no cursor
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Curses ignores SIGTSTP while it updates the terminal, and a Ctrl-Z
// that comes then is lost; in a long run that is most of the time. Held
// back instead, it is taken as soon as the update is done.
void UpdateTerminal() {
  const SignalsHeld held{SIGTSTP};
  doupdate();
}

// True when another process group owns the terminal: a program sent on in
// the background (bg) must write nothing to it. False where that cannot be
// told (no controlling terminal). Async-signal-safe.
bool InBackground() {
  const pid_t owner = tcgetpgrp(STDOUT_FILENO);
  return owner > 0 && owner != getpgrp();
}

// Curses' own Ctrl-Z handling gives the screen back on resume, but drawn
// at the size the terminal had when it stopped (a stopped program hears of
// no resize), and the keypad mode, which the program sets itself, is not
// curses' to give back. So as soon as the program continues in the
// foreground the keypad mode is switched on again, and the key wait is
// woken through a pipe to read the terminal's size anew: a terminal that
// shrank meanwhile gets the size notice at once. A resize wakes the wait
// the same way. Fixed storage: it is used by signal handlers.
std::array<char, 64> keypadOnSequence{};
volatile std::sig_atomic_t keypadOnLength = 0;
std::array<char, 64> keypadOffSequence{};
volatile std::sig_atomic_t keypadOffLength = 0;
volatile std::sig_atomic_t handlingResume = 0;
volatile std::sig_atomic_t resumed = 0;
volatile std::sig_atomic_t resized = 0;
int resumeWake[2] = {-1, -1};  // read end, write end

// Writes fixed bytes from a signal handler; nothing to be done when the
// terminal is gone.
void SendFromHandler(const std::array<char, 64>& bytes, std::sig_atomic_t length) {
  if (length <= 0) return;
  const ssize_t written = write(STDOUT_FILENO, bytes.data(), static_cast<std::size_t>(length));
  static_cast<void>(written);
}

void WakeKeyWait() {
  if (resumeWake[1] < 0) return;
  const ssize_t written = write(resumeWake[1], "c", 1);
  static_cast<void>(written);
}

extern "C" void HandleContinue(int /*signalNumber*/) {
  if (!handlingResume) return;
  const int savedErrno = errno;  // the interrupted code may be about to read it
  // Sent on in the background, curses would draw the screen there as soon
  // as this returns: the program stops again until it is brought back.
  while (InBackground()) raise(SIGSTOP);
  SendFromHandler(keypadOnSequence, keypadOnLength);
  resumed = 1;
  WakeKeyWait();
  errno = savedErrno;
}

extern "C" void HandleWindowChange(int /*signalNumber*/) {
  const int savedErrno = errno;
  resized = 1;
  WakeKeyWait();
  errno = savedErrno;
}

// Keeps `bytes` for a signal handler; one too long for the storage is not
// sent at all.
void StoreSequence(const std::string& bytes, std::array<char, 64>& storage,
                   volatile std::sig_atomic_t& length) {
  length = 0;
  if (bytes.size() > storage.size()) return;
  std::memcpy(storage.data(), bytes.data(), bytes.size());
  length = static_cast<std::sig_atomic_t>(bytes.size());
}

// Before curses starts, which then leaves SIGWINCH to us: the program reads
// the terminal itself, and curses would tell of a resize only while it reads.
void HandleWindowChanges() {
  if (resumeWake[0] < 0 && pipe2(resumeWake, O_CLOEXEC | O_NONBLOCK) != 0) {
    resumeWake[0] = resumeWake[1] = -1;
  }
  struct sigaction action {};
  action.sa_handler = HandleWindowChange;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
}

void HandleResumes(const std::string& keypadOn, const std::string& keypadOff) {
  StoreSequence(keypadOn, keypadOnSequence, keypadOnLength);
  StoreSequence(keypadOff, keypadOffSequence, keypadOffLength);
  handlingResume = 1;
  struct sigaction action {};
  action.sa_handler = HandleContinue;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &action, nullptr);
}

void StopHandlingResumes() {
  signal(SIGCONT, SIG_DFL);
  signal(SIGWINCH, SIG_DFL);
  handlingResume = 0;
}

// A Ctrl-Z gives the shell its terminal as it had it: the keypad mode off,
// and while a line is typed the terminal's own cursor shape; then curses'
// own handler gives the terminal back and stops the program. The shape
// comes back with the resume's redraw. Fixed storage: used by a signal
// handler.
std::array<char, 64> shapeNormalSequence{};
volatile std::sig_atomic_t shapeNormalLength = 0;
volatile std::sig_atomic_t shapeShown = 0;
volatile std::sig_atomic_t stopHooked = 0;
struct sigaction cursesStop {};

extern "C" void HandleStop(int signalNumber) {
  const int savedErrno = errno;
  if (!InBackground()) {
    SendFromHandler(keypadOffSequence, keypadOffLength);
    if (shapeShown) SendFromHandler(shapeNormalSequence, shapeNormalLength);
  }
  shapeShown = 0;
  errno = savedErrno;
  cursesStop.sa_handler(signalNumber);
}

void HookStop(const std::string& normalShape) {
  struct sigaction current {};
  sigaction(SIGTSTP, nullptr, &current);
  const bool cursesHandles = (current.sa_flags & SA_SIGINFO) == 0 &&
                             current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN &&
                             current.sa_handler != HandleStop;
  if (!cursesHandles) return;
  StoreSequence(normalShape, shapeNormalSequence, shapeNormalLength);
  cursesStop = current;
  struct sigaction action = current;
  action.sa_handler = HandleStop;
  sigaction(SIGTSTP, &action, nullptr);
  stopHooked = 1;
}

void UnhookStop() {
  if (!stopHooked) return;
  sigaction(SIGTSTP, &cursesStop, nullptr);
  stopHooked = 0;
  shapeNormalLength = 0;
}

// True when `flag` was raised since the last look; the wake-up pipe is
// emptied then. The flag is looked at first, so that the polls for a key
// during a run cost no system call.
bool TakeFlag(volatile std::sig_atomic_t& flag) {
  if (!flag) return false;
  flag = 0;
  char drained[64];
  while (resumeWake[0] >= 0 && read(resumeWake[0], drained, sizeof drained) > 0) {
  }
  return true;
}

// Waits in the kernel until bytes may have come, or the program was
// resumed or resized, at most `waitMs` (negative: no limit).
void WaitForInput(int readyDescriptor, int waitMs) {
  pollfd fds[2] = {{readyDescriptor, POLLIN, 0}, {resumeWake[0], POLLIN, 0}};
  poll(fds, resumeWake[0] >= 0 ? 2 : 1, waitMs);
}

// The signal a terminal raises for `key` when it comes as its plain
// control byte (Ctrl-C, Ctrl-Z, Ctrl-\ or what stty made of them): the
// same key spelt as CSI u or modifyOtherKeys does the same. 0 for any
// other key, and for every key while the terminal raises no signals.
int SignalOfKey(const std::string& key) {
  if (key.size() != 1 || key[0] == 0) return 0;
  termios settings{};
  if (tcgetattr(STDIN_FILENO, &settings) != 0 || (settings.c_lflag & ISIG) == 0) return 0;
  const auto c = static_cast<cc_t>(key[0]);
  if (c == _POSIX_VDISABLE) return 0;
  if (c == settings.c_cc[VINTR]) return SIGINT;
  if (c == settings.c_cc[VQUIT]) return SIGQUIT;
  if (c == settings.c_cc[VSUSP]) return SIGTSTP;
  return 0;
}

}  // namespace

// The exit signals are held back while the terminal changes hands, so that
// the restore a signal makes always matches the terminal's state.
CursesTerminal::CursesTerminal() {
  const SignalsHeld blocked(kExitSignals);
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0)
    throw std::runtime_error("standard input is not a terminal");
  // Only the character type follows the user's locale: numbers and sorting stay as in "C".
  std::setlocale(LC_CTYPE, "");
  RequireCursorAddressing();
  InstallExitHandlers();  // before curses, which then leaves these signals alone
  HandleWindowChanges();
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) throw std::runtime_error("cannot use this terminal (is TERM right?)");
  set_term(screen_);
  cbreak();  // Ctrl-C and Ctrl-Z still raise their signals
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  TurnFlowControlOff();
  colours_ = has_colors() && start_color() == OK;
  blinking_ = BlinkingAttributes();
  shapes_ = ShapesForTerminal();
  SetTerminalRestore(STDIN_FILENO, saved, ResetSequence(shapes_));
  // The keys' sequences are read by our own reader, which knows more
  // terminals than TERM names; curses reads nothing, and the keypad mode
  // is set here, where curses would set it only once it reads a key.
  keypadOff_ = Capability("rmkx");
  const std::string keypadOn = Capability("smkx");
  SendToTerminal(keypadOn);
  HandleResumes(keypadOn, keypadOff_);
  HookStop(shapes_.normal);
  BuildGlyphs();
  PlaceCursor();
  input_ = std::make_unique<ArrivalReader>(STDIN_FILENO);
}

CursesTerminal::~CursesTerminal() {
  const SignalsHeld blocked(kExitSignals);
  input_.reset();
  StopHandlingResumes();
  UnhookStop();
  shapeShown = 0;
  endwin();
  // The keypad mode off, and the user's own cursor shape, after curses'
  // normal cursor, which may have one of its own.
  std::fflush(stdout);
  SendToTerminal(keypadOff_ + shapes_.normal);
  ForgetTerminalRestore();
  delscreen(screen_);
}

void CursesTerminal::BuildGlyphs() {
  const bool utf8 = LocaleIsUtf8();
  for (int byte = 0; byte < 256; ++byte) {
    Glyph& glyph = glyphs_[byte];
    const auto character = static_cast<wchar_t>(Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    if (utf8 || character < 128) {
      glyph.wide = character;
    } else if (const chtype acs = AcsFor(LineDrawingFallback(static_cast<std::uint8_t>(byte)))) {
      glyph.lineDrawing = acs;
    } else {
      glyph.wide = LocaleCanShow(character) ? character : L'?';
    }
  }
}

void CursesTerminal::Refresh(const ScreenImage& image) {
  wanted_ = image.cells;
  cursorRow_ = image.cursorRow;
  cursorColumn_ = std::min(image.cursorColumn, kScreenColumns);
  cursorShape_ = image.cursorShape;
  Draw();
}

void CursesTerminal::Draw() {
  tooSmall_ = LINES < kScreenRows || COLS < kScreenColumns;
  if (tooSmall_) {
    ShowSizeNotice();
  } else {
    if (!drawnValid_) werase(stdscr);  // also blanks what lies beyond 80 x 25
    for (int row = 0; row < kScreenRows; ++row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        const Cell& cell = wanted_[row][column];
        if (drawnValid_ && drawn_[row][column] == cell) continue;
        DrawCell(row, column, cell);
        drawn_[row][column] = cell;
      }
    }
    drawnValid_ = true;
    PlaceCursor();
  }
  wnoutrefresh(stdscr);
  UpdateTerminal();
}

void CursesTerminal::DrawCell(int row, int column, const Cell& cell) {
  short pair = 0;
  const attr_t attributes = AttributesFor(cell.attribute, pair);
  const Glyph& glyph = glyphs_[cell.character];
  if (glyph.lineDrawing != 0) {
    mvwaddch(stdscr, row, column, glyph.lineDrawing | attributes | COLOR_PAIR(pair));
    return;
  }
  const wchar_t text[2] = {glyph.wide, L'\0'};
  cchar_t shown;
  setcchar(&shown, text, attributes, pair, nullptr);
  mvwadd_wch(stdscr, row, column, &shown);
}

std::uint32_t CursesTerminal::AttributesFor(std::uint8_t attribute, short& pair) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  attr_t result = (attribute & 0x80) != 0 ? blinking_ : A_NORMAL;
  if (!colours_) {
    // The monochrome display: any background shows as reverse video.
    if (background != 0) result |= A_REVERSE;
    if (foreground >= 8) result |= A_BOLD;
    return result;
  }
  int shownForeground = kCursesColour[foreground & 7];
  if (foreground >= 8) {
    if (COLORS >= 16) {
      shownForeground += 8;
    } else {
      result |= A_BOLD;
    }
  }
  pair = PairFor(shownForeground, kCursesColour[background]);
  return result;
}

short CursesTerminal::PairFor(int foreground, int background) {
  // Pairs are made the first time a combination shows; a terminal with too
  // few pairs shows the rest in its default colours.
  short& pair = pairs_[static_cast<std::size_t>(foreground * 8 + background)];
  if (pair == 0 && nextPair_ < COLOR_PAIRS) {
    if (init_pair(nextPair_, static_cast<short>(foreground), static_cast<short>(background)) ==
        OK) {
      pair = nextPair_++;
    }
  }
  return pair;
}

void CursesTerminal::ShowSizeNotice() {
  werase(stdscr);
  // Wrapped at blanks so that a narrow terminal shows it whole; a word
  // longer than a row is broken, and what finds no row is lost.
  const auto width = static_cast<std::size_t>(std::max(COLS, 1));
  std::string_view rest = kSizeNotice;
  for (int row = 0; row < LINES && !rest.empty(); ++row) {
    std::size_t length = std::min(rest.size(), width);
    if (length < rest.size()) {
      const std::size_t blank = rest.rfind(' ', length);
      if (blank != std::string_view::npos && blank > 0) length = blank;
    }
    mvwaddnstr(stdscr, row, 0, rest.data(), static_cast<int>(length));
    rest.remove_prefix(length);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  drawnValid_ = false;  // the cells come back whole once the terminal is big enough
  if (cursorState_ != 0) cursorState_ = curs_set(0) == ERR ? cursorState_ : 0;
}

void CursesTerminal::PlaceCursor() {
  int wanted = 0;
  if (cursorShape_ == CursorShape::kUnderline) wanted = 1;
  if (cursorShape_ == CursorShape::kHalfBlock) wanted = 2;
  if (wanted != cursorState_) {
    if (wanted == 0) {
      // The terminal's own shape comes back with the hidden cursor, so that
      // a Ctrl-Z or a crash while no line is typed leaves it as it was.
      if (shapeShown) SendToTerminal(shapes_.normal);
      shapeShown = 0;
      cursorHidden_ = curs_set(0) != ERR;
    } else if (!shapes_.underline.empty()) {
      SendToTerminal(wanted == 1 ? shapes_.underline : shapes_.halfBlock);
      shapeShown = 1;
      curs_set(1);
    } else if (curs_set(wanted) == ERR && wanted == 2) {
      // Without shapes, the very visible cursor stands for insert mode
      // where there is one; else the normal one will do.
      curs_set(1);
    }
    cursorState_ = wanted;
  }
  if (wanted == 0 && !cursorHidden_) {
    // A terminal that cannot hide its cursor: parked in its bottom right
    // corner, on row 25, which the screen never writes, or beyond the
    // screen in a larger terminal; not wherever printing left it.
    wmove(stdscr, LINES - 1, COLS - 1);
    return;
  }
  wmove(stdscr, cursorRow_ - 1, cursorColumn_ - 1);
}

void CursesTerminal::HandleResize() {
  // The terminal may have moved or dropped what it showed: paint it all anew.
  drawnValid_ = false;
  clearok(curscr, TRUE);
  Draw();
}

std::string CursesTerminal::ReadKey(std::chrono::milliseconds timeout) {
  const bool forever = timeout.count() < 0;
  const Clock::time_point deadline = Clock::now() + (forever ? timeout.zero() : timeout);
  for (;;) {
    std::string key = reader_.Read(timeout);
    const int raised = SignalOfKey(key);
    if (raised == 0) return key;
    raise(raised);  // ends the program, or stops it until it is resumed
    if (!forever) {
      timeout = std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()),
                         timeout.zero());
      if (timeout.count() == 0) return "";
    }
  }
}

std::optional<KeyInput::Arrived> CursesTerminal::Next(std::chrono::milliseconds wait) {
  const bool forever = wait.count() < 0;
  const Clock::time_point deadline = Clock::now() + (forever ? std::chrono::milliseconds(0) : wait);
  for (;;) {
    if (TakeFlag(resumed)) {
      FollowTerminalSize();
    } else if (TakeFlag(resized)) {
      FollowTerminalSize();
    }
    if (const std::optional<Arrived> byte = input_->Take()) return byte;
    if (input_->Gone()) {
      if (!forever) return std::nullopt;
      // The terminal hung up (its window closed, its server killed) without
      // a SIGHUP reaching us: end as a hang-up ends, rather than wait for
      // keys that cannot come.
      RunEmergencyCleanup();
      _exit(128 + SIGHUP);
    }
    int waitMs = -1;
    if (!forever) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return std::nullopt;
      waitMs = static_cast<int>(left.count());
    }
    WaitForInput(input_->ReadyDescriptor(), waitMs);
  }
}

void CursesTerminal::FollowTerminalSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != LINES || size.ws_col != COLS)) {
    resizeterm(size.ws_row, size.ws_col);
  }
  cursorState_ = -1;  // a typing cursor's shape was given back for the stop
  HandleResize();
}

void CursesTerminal::Tone(int /*frequency*/, double /*ticks*/) {
  beep();
}

void CursesTerminal::FramePause() {
  UpdateTerminal();
  napms(kFramePauseMs);
}

}  // namespace mirnovet
