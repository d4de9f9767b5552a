// The keys as the PC keyboard gives them: a character key is its one
// character; an extended key (arrows, Home, Ins, F1, Alt with a letter) is
// NUL followed by the key's scan code. Every part of the program that reads
// or makes keys takes them from here.
#pragma once

#include <string>

namespace mirnovet {

namespace scan {
inline constexpr char kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kCentre = 76;
inline constexpr char kRight = 77, kEnd = 79, kDown = 80, kPageDown = 81;
inline constexpr char kInsert = 82, kDelete = 83, kShiftTab = 15;
inline constexpr char kF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr char kF11 = static_cast<char>(133), kF12 = static_cast<char>(134);
}  // namespace scan

namespace keys {
inline constexpr char kEnterCharacter = '\r';
inline constexpr char kEscCharacter = 27;
inline constexpr char kBackspaceCharacter = '\b';

inline std::string Extended(char scanCode) {
  return std::string{'\0', scanCode};
}
inline const std::string kEnter{kEnterCharacter};
inline const std::string kEsc{kEscCharacter};
inline const std::string kBackspace{kBackspaceCharacter};
inline const std::string kTab = "\t";
// A key the PC has no code for, or a sequence that names no key: it takes
// no action anywhere, and where a key is expected it sounds the tone.
inline const std::string kNoMeaning = Extended(0);
inline const std::string kUp = Extended(scan::kUp);
inline const std::string kDown = Extended(scan::kDown);
inline const std::string kLeft = Extended(scan::kLeft);
inline const std::string kRight = Extended(scan::kRight);
inline const std::string kHome = Extended(scan::kHome);
inline const std::string kEnd = Extended(scan::kEnd);
inline const std::string kPageUp = Extended(scan::kPageUp);
inline const std::string kPageDown = Extended(scan::kPageDown);
inline const std::string kInsert = Extended(scan::kInsert);
inline const std::string kDelete = Extended(scan::kDelete);
// F1 to F10.
inline std::string Function(int n) {
  return Extended(static_cast<char>(scan::kF1 - 1 + n));
}
}  // namespace keys

}  // namespace mirnovet
