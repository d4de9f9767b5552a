// Failure messages for the files of a listing or a run.
#include "catalogue/file_failure.h"

#include <vector>

#include "console/fitted_text.h"
#include "console/text_screen.h"
#include "screen/error_rows.h"
#include "screen/main_screen.h"

namespace mirnovet {
namespace {

std::string Message(std::string_view dosPath, std::string_view reason) {
  std::string message = "Cannot use ";
  message += dosPath;
  message += ": ";
  message += reason;
  return message;
}

}  // namespace

std::string FileFailureMessage(std::string_view dosPath, std::string_view reason) {
  constexpr auto kColumns = static_cast<std::size_t>(kScreenColumns);
  // The full message, then with the directories after the drive's root left out
  // from the front one by one.
  std::vector<std::string> forms{Message(dosPath, reason)};
  const std::size_t rootEnd = dosPath.find('\\');
  if (rootEnd != std::string_view::npos) {
    const std::string_view root = dosPath.substr(0, rootEnd + 1);
    std::string_view rest = dosPath.substr(rootEnd + 1);
    for (std::size_t next = rest.find('\\'); next != std::string_view::npos;
         next = rest.find('\\')) {
      rest.remove_prefix(next + 1);
      forms.push_back(Message(std::string(root) + "...\\" + std::string(rest), reason));
    }
  }
  // One row when some form fits it; else two rows broken at a blank rather
  // than a path shortened to nothing or a reason cut.
  for (const std::string& form : forms) {
    if (form.size() <= kColumns) return form;
  }
  for (const std::string& form : forms) {
    if (FitsErrorRows(form)) return form;
  }
  // The reason is kept whole: the path's front goes, shown as "...".
  const std::size_t room =
      Message("", reason).size() < kColumns ? kColumns - Message("", reason).size() : 0;
  if (room > kLeftOut.size() + 3) {
    return Message(ShortenedFromFront(dosPath, room), reason);
  }
  return BreakAtBlanks(Message(dosPath, reason), kColumns, 1).front();
}

void ReportFileFailure(App& app, std::string_view dosPath, std::string_view reason) {
  ShowErrorScreen(app, FileFailureMessage(dosPath, reason));
}

}  // namespace mirnovet
