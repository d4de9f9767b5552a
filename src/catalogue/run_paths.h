// The DOS paths and command lines of a listing or a cataloguing run, built
// from the Settings by plain concatenation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/archives/archive_formats.h"
#include "platform/files/file_system.h"
#include "screen/app.h"

namespace mirnovet {

class Drives;
struct RunPaths;

// A file that a listing or a run reads, makes or deletes: the file system
// of its drive and its path there.
struct RunFile {
  FileSystem* files = nullptr;  // nullptr when the DOS path leads nowhere
  std::string path;
  // The file a command of this run made or emptied there, once one has.
  std::optional<EntryInfo> made;

  // Records the file a command just wrote there (nullopt: none), also for
  // the exit clean-up.
  void Identify(const std::optional<EntryInfo>& written);
  // Deletes the file, when it is the one this run made or emptied and the
  // name still leads to it: "", also when there is nothing to delete, or
  // the reason it cannot be deleted. Anything else found under the name is
  // left alone, and named as "replaced during the run".
  std::string Remove() const;
  // Hands a temporary file to the exit clean-up, or takes it back; only a
  // host file can be removed there.
  void RegisterTemporary() const;
  void UnregisterTemporary() const;
};

// The file to be read or made at a DOS path; no file system when the path
// leads nowhere (a drive that is not ready, a missing directory).
RunFile RunFileFor(const Drives& drives, std::string_view dosPath);

// Tells the command interpreter which file is the catalogue, so that no
// redirection ever writes it (a temporary name that leads to it).
void ProtectCatalogue(App& app, const RunPaths& paths);

// Whether a path setting that a listing (`withCatalogue`: a run) uses has
// come to name another directory than the one chosen (see
// screen/chosen_directory.h): false, with the directory's DOS name and the
// reason, when one has.
bool PathsStillChosen(const App& app, bool withCatalogue, std::string& dosName,
                      std::string& reason);

// Joins a directory setting and a name with one backslash. A setting at a
// drive root ("C:\") already ends in one, and no second is added.
std::string JoinDosPath(std::string_view directory, std::string_view name);

// A directory setting as a message names it: a bare drive ("A:") as its
// root ("A:\"), so that "Cannot use A:\: ..." does not read "A::".
std::string DirectoryDosName(std::string_view directory);

struct RunPaths {
  // `formats` chooses the extensions that the run's dir lists.
  static RunPaths For(const Settings& settings, ArchiveFormats formats = {});

  std::string archivePath;
  std::string directoryListing;          // temporary path + \temp0.$$$
  std::string archiverListing;           // temporary path + \temp1.$$$
  std::string catalogue;                 // catalogue path + \ + catalogue file name
  std::string archivePattern = "*.ARC";  // or an include list: "*.ARC;*.ZIP"

  // dir A:\*.ARC>C:\CAT\temp0.$$$ (dir A:\*.ARC;*.ZIP>... with more formats)
  std::string DirectoryCommand() const;
  // dir A:\*.arc /w >C:\CAT\temp0.$$$
  std::string WideDirectoryCommand(std::string_view pattern) const;
  // pkarc v A:\TOOLS.ARC>C:\CAT\temp1.$$$
  std::string ArchiverCommand(std::string_view name, std::string_view extension) const;
  // The same into `command`, whose buffer a run keeps for every archive;
  // gives the archive's path within it (valid while `command` is).
  std::string_view ArchiverCommand(std::string_view name, std::string_view extension,
                                   std::string& command) const;
};

}  // namespace mirnovet
