// The real terminal: shows the text screen's cells through ncursesw and
// turns the terminal's keys into PC key strings. The only part of the
// program that talks to curses.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/terminal/key_reader.h"
#include "platform/terminal/terminal.h"

struct screen;  // curses' SCREEN

namespace mirnovet {

class ArrivalReader;

// The bytes that set the typing cursor's shapes and put back the
// terminal's own; all empty when the terminal cannot change its shape.
struct CursorShapes {
  std::string underline;
  std::string halfBlock;
  std::string normal;
};

class CursesTerminal : public Terminal, private KeyInput {
 public:
  // Takes over the terminal on standard input and output: curses starts,
  // keys come one by one without echo, and the handlers of exit_cleanup.h
  // are in place to give the terminal back on any way out. Throws
  // std::runtime_error when the terminal cannot be used.
  CursesTerminal();
  // Gives the terminal back as it was before.
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  // Sends only the cells that changed since the last refresh. A terminal
  // smaller than 80 x 25 shows a notice instead, until it grows again.
  void Refresh(const ScreenImage& image) override;
  // Blocks in the kernel while it waits; resizes are handled meanwhile.
  // Every control sequence is read whole, whatever TERM says (key_parser.h).
  // Ctrl-C, Ctrl-Z and Ctrl-\ spelt as CSI u or modifyOtherKeys raise the
  // signals that their plain control bytes raise.
  std::string ReadKey(std::chrono::milliseconds timeout) override;
  // The terminal has one bell: every tone rings it.
  void Tone(int frequency, double ticks) override;
  void FramePause() override;

 private:
  struct Glyph {
    wchar_t wide = L' ';            // shown as a wide character unless `lineDrawing` is set
    std::uint32_t lineDrawing = 0;  // a chtype of the line-drawing set
  };

  // One byte as the terminal sent it, with its arrival, for the key reader.
  std::optional<Arrived> Next(std::chrono::milliseconds wait) override;
  void BuildGlyphs();
  void Draw();
  void DrawCell(int row, int column, const Cell& cell);
  void ShowSizeNotice();
  void PlaceCursor();
  void HandleResize();
  // After a resume: takes the terminal's size, which may have changed
  // while the program was stopped, and draws the screen anew.
  void FollowTerminalSize();
  short PairFor(int foreground, int background);
  std::uint32_t AttributesFor(std::uint8_t attribute, short& pair);

  struct screen* screen_ = nullptr;
  bool colours_ = false;        // without them the cells show as on the monochrome display
  std::uint32_t blinking_ = 0;  // how blinking cells show: blink, or what stands for it
  bool cursorHidden_ = true;    // false: the terminal cannot hide its cursor
  bool tooSmall_ = false;
  std::array<Glyph, 256> glyphs_{};
  std::array<short, 16 * 8> pairs_{};  // by foreground * 8 + background; 0 = not made yet
  short nextPair_ = 1;

  CellGrid wanted_{};  // the cells of the latest refresh: what the screen should show
  CellGrid drawn_{};   // what has been handed to curses
  bool drawnValid_ = false;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  CursorShape cursorShape_ = CursorShape::kHidden;
  int cursorState_ = -1;  // 0 hidden, 1 underline, 2 half block; -1 not set yet
  CursorShapes shapes_;
  std::string keypadOff_;
  std::unique_ptr<ArrivalReader> input_;  // started last, once the terminal is set
  KeyReader reader_{*this};
};

}  // namespace mirnovet
