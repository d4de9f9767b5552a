// One pass over the arguments: each is a disk, "--", a long option or a run
// of short ones, looked up in the option table.
#include "options/parse_options.h"

#include <cstddef>
#include <string_view>

namespace mirnovet {
namespace {

// Walks the arguments once from left to right and gathers values, or the first fault, in parsed_.
// Read sorts each argument into disk, "--", long or short; ReadLong and ReadShort find its row and
// hand the value to Store, which calls the row's own function. They share next_: Read moves it
// past an argument before handling it, so a reader that needs a value takes the one at next_ and
// moves on once more. A fault ends the loop, and what was stored before it stays.
class OptionReader {
 public:
  OptionReader(const std::vector<std::string>& arguments, Mode mode, Requests requests)
      : arguments_(arguments), mode_(mode), requests_(requests) {}

  ParsedOptions Read() {
    for (next_ = 0; next_ < arguments_.size() && parsed_.fault == OptionFault::kNone;) {
      const std::string& argument = arguments_[next_++];
      // This comes before the sorting so that disks are caught too: "--help d" faults on "d",
      // while "--help --" passes.
      if (requestSeen_ && requests_ == Requests::kStandAlone && argument != "--") {
        Fault(OptionFault::kNotAlone, argument, argument);
      } else if (optionsEnded_ || argument.size() < 2 || argument[0] != '-') {
        // The length test sends "-" alone and an empty argument here as disks, and keeps
        // argument[1] below within the text.
        parsed_.values.disks.push_back(argument);
      } else if (argument == "--") {
        optionsEnded_ = true;
      } else if (argument[1] == '-') {
        ReadLong(argument);
      } else {
        ReadShort(argument);
      }
      // Set only after the argument is handled, so that Store sees whether something came earlier;
      // set sooner, a lone --help would fault on itself.
      anyBefore_ = true;
    }
    return parsed_;
  }

 private:
  void Fault(OptionFault fault, const std::string& argument, std::string option,
             const OptionRow* row = nullptr) {
    parsed_.fault = fault;
    parsed_.row = row;
    parsed_.argument = argument;
    parsed_.option = std::move(option);
  }

  // Stores the row's value; false (with the fault set) for a request that
  // may not stand where it is.
  bool Store(const OptionRow& row, const std::string& argument, std::string_view value) {
    // The other half of the stand-alone rule: Read catches an argument after a request, this
    // catches a request after an argument, as in "d --version".
    if (row.role == Role::kRequest) {
      if (anyBefore_ && requests_ == Requests::kStandAlone) {
        Fault(OptionFault::kNotAlone, argument, argument);
        return false;
      }
      requestSeen_ = true;
    }
    row.store(parsed_.values, value);
    return true;
  }

  void ReadLong(const std::string& argument) {
    // Only the first '=' splits, so "--path=A=B" gives the value "A=B". In "--output=x" it lies at
    // 8, and the 6 characters from 2 on are the name. "--output=" passes an empty value, which is
    // not a fault.
    const std::size_t equals = argument.find('=');
    const std::string_view name = std::string_view(argument).substr(
        2, equals == std::string::npos ? std::string::npos : equals - 2);
    const OptionRow* row = FindLongOption(name, mode_);
    if (row == nullptr) return Fault(OptionFault::kUnknown, argument, argument);
    const std::string spelled = "--" + std::string(name);
    if (equals != std::string::npos) {
      if (!row->TakesValue()) return Fault(OptionFault::kTakesNoValue, argument, spelled, row);
      Store(*row, argument, std::string_view(argument).substr(equals + 1));
    } else if (row->TakesValue()) {
      if (next_ >= arguments_.size())
        return Fault(OptionFault::kNeedsValue, argument, spelled, row);
      // The next argument is the value whatever it looks like, even "--" or another option. Moving
      // next_ keeps Read from taking it for a disk.
      Store(*row, argument, arguments_[next_++]);
    } else {
      Store(*row, argument, "");
    }
  }

  void ReadShort(const std::string& argument) {
    // In "-rqo" the letters r and q are stored and the loop goes on; o takes a value, so whatever
    // follows it belongs to that value and the loop must end there.
    for (std::size_t j = 1; j < argument.size(); ++j) {
      const std::string spelled = "-" + std::string(1, argument[j]);
      const OptionRow* row = FindShortOption(argument[j], mode_);
      if (row == nullptr) return Fault(OptionFault::kUnknown, argument, spelled);
      if (!row->TakesValue()) {
        if (!Store(*row, argument, "")) return;
        continue;
      }
      // The value is the rest of this argument, or else the next one.
      if (j + 1 < argument.size()) {
        Store(*row, argument, std::string_view(argument).substr(j + 1));
      } else if (next_ < arguments_.size()) {
        Store(*row, argument, arguments_[next_++]);
      } else {
        Fault(OptionFault::kNeedsValue, argument, spelled, row);
      }
      return;
    }
  }

  const std::vector<std::string>& arguments_;
  const Mode mode_;
  const Requests requests_;
  std::size_t next_ = 0;
  bool optionsEnded_ = false;
  bool anyBefore_ = false;    // an argument came before this one
  bool requestSeen_ = false;  // a request came before this argument
  ParsedOptions parsed_;
};

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& arguments, Mode mode,
                           Requests requests) {
  return OptionReader(arguments, mode, requests).Read();
}

}  // namespace mirnovet
