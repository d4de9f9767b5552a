// The collection's questions: `mirnovet --db FILE --find PATTERN`, --dups,
// --disks (each with --json), --export FILE and --import FILE, answered on
// standard output without a screen. Exit status as grep's: 0 when
// something was found (or done), 1 when nothing was, 2 on an error.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mirnovet {

inline constexpr int kQuestionFound = 0;
inline constexpr int kQuestionNothing = 1;
inline constexpr int kQuestionError = 2;

// The exit status when `arguments` (after the program's name) ask one of
// the questions and it was answered; nothing when they ask none.
std::optional<int> AnswerQuestion(const std::vector<std::string>& arguments);

}  // namespace mirnovet
