// Usage and help from the rows: each mode's usage line, the overview of
// every way to start, and the option list with its help lines wrapped.
#include "options/option_help.h"

#include <algorithm>
#include <vector>

namespace mirnovet {
namespace {

constexpr std::size_t kWidth = 79;       // no line of usage or help is longer
constexpr std::size_t kHelpColumn = 25;  // the help lines start here at the latest
constexpr std::string_view kFormatsMark = "$FORMATS";

// How each mode is started and what it needs besides its options.
struct ModeUse {
  Mode mode;
  std::string_view word;   // after the program's name; "" for none
  std::string_view disks;  // the operands in usage
};
constexpr ModeUse kModes[] = {
    {Mode::kScreen, "", "[DISK...]"},
    {Mode::kBatch, kBatchWord, "DISK..."},
    {Mode::kQuestions, "", ""},
};

// `line` with `items` appended, a blank between them, broken before an
// item that would pass kWidth; a new line starts with `indent`. `open` says
// whether `line` already ends in an item (and so the next needs a blank).
std::string Fill(std::string line, bool open, const std::vector<std::string>& items,
                 const std::string& indent) {
  std::string text;
  for (const std::string& item : items) {
    if (open && line.size() + 1 + item.size() > kWidth) {
      text += line + "\n";
      line = indent;
      open = false;
    }
    if (open) line += ' ';
    line += item;
    open = true;
  }
  return text + line;
}

std::string Start(const ModeUse& use) {
  std::string start(kProgramName);
  if (!use.word.empty()) start.append(" ").append(use.word);
  return start;
}

// "-o FILE" or "--path DIR": the shortest name with its value.
std::string ShortestSpelling(const OptionRow& row) {
  std::string spelled =
      row.shortName != '\0' ? std::string{'-', row.shortName} : "--" + std::string(row.longName);
  if (row.TakesValue()) spelled.append(" ").append(row.argument);
  return spelled;
}

// "-o, --output FILE", or "    --path DIR" beside rows with short names.
std::string FullSpelling(const OptionRow& row, bool shortNamesBeside) {
  std::string spelled;
  if (row.shortName != '\0') {
    spelled = std::string{'-', row.shortName} + ", ";
  } else if (shortNamesBeside) {
    spelled = "    ";
  }
  spelled.append("--").append(row.longName);
  if (row.TakesValue()) spelled.append(" ").append(row.argument);
  return spelled;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::string HelpText(const OptionRow& row) {
  std::string text(row.help);
  if (const std::size_t mark = text.find(kFormatsMark); mark != std::string::npos) {
    text.replace(mark, kFormatsMark.size(), FormatsForHelp());
  }
  return text;
}

std::vector<const OptionRow*> Settings(Mode mode) {
  std::vector<const OptionRow*> rows;
  for (const OptionRow& row : OptionRows()) {
    if (row.modes.Has(mode) && row.role == Role::kSetting) rows.push_back(&row);
  }
  return rows;
}

}  // namespace

std::string ModeUsage(Mode mode, std::string_view lead) {
  const ModeUse& use = *std::find_if(std::begin(kModes), std::end(kModes),
                                     [&](const ModeUse& m) { return m.mode == mode; });
  std::vector<std::string> items;
  for (const OptionRow* row : Settings(mode)) items.push_back("[" + ShortestSpelling(*row) + "]");
  if (!use.disks.empty()) items.emplace_back(use.disks);
  const std::string start = std::string(lead) + Start(use);
  return Fill(start, true, items, std::string(start.size() + 1, ' '));
}

std::string UsageOverview(std::string_view lead) {
  const std::string indent(lead.size(), ' ');
  std::string text = ModeUsage(Mode::kScreen, lead);
  for (const ModeUse& use : kModes) {
    if (use.mode == Mode::kScreen || use.mode == Mode::kQuestions) continue;
    text.append("\n").append(indent).append(Start(use)).append(" [OPTION...] ").append(use.disks);
  }
  // The questions to a collection: the options of that mode alone.
  std::vector<std::string> questions;
  for (const OptionRow& row : OptionRows()) {
    if (row.modes.Has(Mode::kQuestions) && !row.modes.Has(Mode::kBatch)) {
      questions.push_back(ShortestSpelling(row));
    }
  }
  if (!questions.empty()) {
    const std::string start = indent + std::string(kProgramName) + " --db FILE [--json]";
    for (std::size_t i = 1; i < questions.size(); ++i) questions[i] = "| " + questions[i];
    text.append("\n").append(Fill(start, true, questions, std::string(start.size() + 1, ' ')));
  }
  text.append("\n").append(indent).append(kProgramName);
  std::string_view between = " ";
  for (const OptionRow& row : OptionRows()) {
    if (row.role != Role::kRequest || !row.modes.Has(Mode::kScreen)) continue;
    text.append(between).append("--").append(row.longName);
    between = " | ";
  }
  return text;
}

std::string OptionList(Mode mode) {
  const std::vector<const OptionRow*> rows = Settings(mode);
  const bool shortNames =
      std::any_of(rows.begin(), rows.end(), [](const OptionRow* row) { return row->shortName; });
  std::size_t column = 0;
  for (const OptionRow* row : rows) {
    column = std::max(column, 2 + FullSpelling(*row, shortNames).size() + 2);
  }
  column = std::min(column, kHelpColumn);
  std::string list;
  for (const OptionRow* row : rows) {
    std::string line = "  " + FullSpelling(*row, shortNames);
    line.resize(std::max(column, line.size() + 2), ' ');
    list += Fill(line, false, Words(HelpText(*row)), std::string(column, ' ')) + "\n";
  }
  return list;
}

std::string FormatsForHelp() {
  std::string text;
  std::string error;
  for (std::string_view word : ArchiveFormatWords()) {
    if (!text.empty()) text += ", ";
    ArchiveFormats chosen;
    ParseArchiveFormats(word, chosen, error);
    if (chosen == ArchiveFormats::All()) {
      text.append("or ").append(word);
      continue;
    }
    text.append(word);
    std::vector<std::string_view> extensions = chosen.Extensions();
    if (chosen != ArchiveFormats() && extensions.size() < 2) continue;
    std::string note;
    for (std::string_view extension : extensions) {
      note.append(note.empty() ? " (" : ", ").append("*.").append(extension);
    }
    text += chosen == ArchiveFormats() ? note + ", the default)" : note + ")";
  }
  return text;
}

std::string VersionText() {
  return std::string(kProgramName) + " " MIRNOVET_VERSION "\n";
}

}  // namespace mirnovet
