// Paths and command lines of the catalogue operations.
#include "catalogue/run_paths.h"

#include <cerrno>
#include <utility>

#include "platform/dos/command_interpreter.h"
#include "platform/drives/drives.h"
#include "platform/process/exit_cleanup.h"
#include "screen/chosen_directory.h"

namespace mirnovet {

RunFile RunFileFor(const Drives& drives, std::string_view dosPath) {
  auto resolved = drives.Resolve(dosPath, ResolveMode::kCreate);
  // The default RunFile has a null `files`, which Remove and ProtectCatalogue test before they use
  // it.
  if (!resolved) return {};
  return {resolved->files, std::move(resolved->hostPath), std::nullopt};
}

void RunFile::Identify(const std::optional<EntryInfo>& written) {
  // A command that wrote nothing leaves an earlier `made` as it is, so a file already recorded can
  // still be removed.
  if (!written) return;
  made = written;
  if (files != nullptr && files->HoldsHostPaths()) {
    IdentifyTemporaryFile(path, written->device, written->inode);
  }
}

std::string RunFile::Remove() const {
  if (files == nullptr || !made) return "";
  EntryInfo found;
  // kKeep looks at the name itself, so a link put in the file's place is refused below instead of
  // being followed.
  int error = files->LookUp(path, found, FileSystem::Links::kKeep);
  if (error == 0 && (found.kind != EntryKind::kRegular || !found.SameFileAs(*made))) {
    return "replaced during the run";
  }
  if (error == 0) error = files->Remove(path);
  // The error may come from either call, as a failed LookUp skips both the comparison and the
  // deletion. ENOENT counts as success: the file is gone already.
  return error == 0 || error == ENOENT ? "" : DescribeFileError(error);
}

void RunFile::RegisterTemporary() const {
  if (files != nullptr && files->HoldsHostPaths()) RegisterTemporaryFile(path);
}

void RunFile::UnregisterTemporary() const {
  if (files != nullptr && files->HoldsHostPaths()) UnregisterTemporaryFile(path);
}

void ProtectCatalogue(App& app, const RunPaths& paths) {
  const RunFile catalogue = RunFileFor(app.drives, paths.catalogue);
  EntryInfo info;
  if (catalogue.files != nullptr &&
      catalogue.files->LookUp(catalogue.path, info, FileSystem::Links::kKeep) == 0) {
    app.interpreter.ProtectFile(info);
  } else {
    // A catalogue not made yet has no entry to pass, so a call before its creation ends here.
    app.interpreter.ProtectFile(std::nullopt);
  }
}

bool PathsStillChosen(const App& app, bool withCatalogue, std::string& dosName,
                      std::string& reason) {
  const Settings& settings = app.settings;
  const std::pair<const std::string*, const std::optional<ChosenDirectory>*> paths[] = {
      {&settings.archivePath, &app.chosen.archive},
      {&settings.catalogPath, withCatalogue ? &app.chosen.catalogue : nullptr},
      {&settings.temporaryPath, &app.chosen.temporary},
  };
  for (const auto& [path, chosen] : paths) {
    if (chosen == nullptr) continue;
    // Each check overwrites `reason`, so it is empty when all pass; otherwise the first directory
    // that drifted is reported.
    reason = DirectoryDrift(app.drives, *path, *chosen);
    if (!reason.empty()) {
      dosName = DirectoryDosName(*path);
      return false;
    }
  }
  return true;
}

std::string JoinDosPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  // An empty setting gets a backslash too: "" and "X" give "\X".
  if (path.empty() || path.back() != '\\') path.push_back('\\');
  path.append(name);
  return path;
}

std::string DirectoryDosName(std::string_view directory) {
  std::string name(directory);
  if (name.size() == 2 && name[1] == ':') name.push_back('\\');
  return name;
}

RunPaths RunPaths::For(const Settings& settings, ArchiveFormats formats) {
  // The values follow the order of the fields in RunPaths. All are strings, so two swapped ones
  // would still compile.
  return RunPaths{settings.archivePath, JoinDosPath(settings.temporaryPath, "temp0.$$$"),
                  JoinDosPath(settings.temporaryPath, "temp1.$$$"),
                  JoinDosPath(settings.catalogPath, settings.catalogFileName),
                  formats.DirPattern()};
}

std::string RunPaths::DirectoryCommand() const {
  return "dir " + JoinDosPath(archivePath, archivePattern) + ">" + directoryListing;
}

std::string RunPaths::WideDirectoryCommand(std::string_view pattern) const {
  return "dir " + JoinDosPath(archivePath, pattern) + " /w >" + directoryListing;
}

std::string RunPaths::ArchiverCommand(std::string_view name, std::string_view extension) const {
  std::string command;
  ArchiverCommand(name, extension, command);
  return command;
}

std::string_view RunPaths::ArchiverCommand(std::string_view name, std::string_view extension,
                                           std::string& command) const {
  constexpr std::string_view kVerb = "pkarc v ";
  command.assign(kVerb);
  command.append(archivePath);
  // JoinDosPath's rule again, applied in place to spare a temporary string; the two must stay in
  // step.
  if (archivePath.empty() || archivePath.back() != '\\') command.push_back('\\');
  command.append(name).append(".").append(extension);
  // Measured before the redirection is added. For A:\TOOLS.ARC the verb takes 8 characters and the
  // path 12, so this is 20 and the view returned is substr(8, 12). That view is taken after the
  // last append, since a growing string may move its buffer.
  const std::size_t archiveEnd = command.size();
  command.append(">").append(archiverListing);
  return std::string_view(command).substr(kVerb.size(), archiveEnd - kVerb.size());
}

}  // namespace mirnovet
