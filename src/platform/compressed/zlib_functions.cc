// The library is looked up by its soname, the name the package installs;
// it stays loaded for the rest of the run.
#include "platform/compressed/zlib_functions.h"

#include <dlfcn.h>

namespace mirnovet {
namespace {

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

const ZlibFunctions* Load() {
  static ZlibFunctions functions{};
  void* library = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  if (!Find(library, "inflateInit2_", functions.inflateInitVersioned) ||
      !Find(library, "inflate", functions.inflate) ||
      !Find(library, "inflateReset", functions.inflateReset) ||
      !Find(library, "inflateEnd", functions.inflateEnd) ||
      !Find(library, "crc32", functions.crc32)) {
    return nullptr;
  }
  Find(library, "inflateValidate", functions.inflateValidate);
  return &functions;
}

}  // namespace

const ZlibFunctions* Zlib() {
  static const ZlibFunctions* const loaded = Load();
  return loaded;
}

}  // namespace mirnovet
