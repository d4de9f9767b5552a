// The host's own files as a FileSystem, through POSIX calls.
#pragma once

#include "platform/files/file_system.h"

namespace mirnovet {

// The one host file system of the program; it holds no state.
FileSystem& HostFileSystem();

}  // namespace mirnovet
