// The Sleuth Kit is loaded when the first image is opened, not at start:
// it pulls in some fifty shared libraries that a run over directories, or
// --version, never needs. The library's functions that the FAT reader calls
// are defined here, each handing on to the loaded library.
#pragma once

#include <string>

namespace mirnovet {

// Loads the library, once; false with the reason in `error` ("cannot load
// the disk-image library libtsk.so.19: ...") when it cannot be loaded.
// Every later call answers the same.
bool LoadTskLibrary(std::string& error);

// Whether the library has been loaded by now (for tests: nothing but an
// image loads it).
bool TskLibraryLoaded();

}  // namespace mirnovet
