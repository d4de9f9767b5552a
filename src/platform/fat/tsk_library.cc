// The library is opened with dlopen by the name it was built against (its
// soname, found when the build was configured) and each function taken
// with dlsym the first time it is called. A library that cannot be loaded
// makes every function fail as the library fails: no image, no file.
#include "platform/fat/tsk_library.h"

#include <dlfcn.h>
#include <tsk/libtsk.h>

#include <mutex>

#ifndef MIRNOVET_TSK_SONAME
#error "MIRNOVET_TSK_SONAME names the disk-image library to load"
#endif

namespace mirnovet {
namespace {

struct Library {
  void* handle = nullptr;
  std::string error;
};

const Library& Loaded() {
  static Library library;
  static std::once_flag once;
  std::call_once(once, [] {
    library.handle = ::dlopen(MIRNOVET_TSK_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library.handle == nullptr) {
      const char* why = ::dlerror();
      library.error = std::string("cannot load the disk-image library " MIRNOVET_TSK_SONAME) +
                      (why != nullptr ? std::string(": ") + why : std::string());
    }
  });
  return library;
}

template <typename Function>
Function Symbol(const char* name) {
  const Library& library = Loaded();
  if (library.handle == nullptr) return nullptr;
  return reinterpret_cast<Function>(::dlsym(library.handle, name));
}

}  // namespace

bool LoadTskLibrary(std::string& error) {
  const Library& library = Loaded();
  error = library.error;
  return library.handle != nullptr;
}

bool TskLibraryLoaded() {
  // Asked without loading it: Loaded() would.
  void* handle = ::dlopen(MIRNOVET_TSK_SONAME, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  ::dlclose(handle);
  return true;
}

}  // namespace mirnovet

// Each one: the library's function found once, then called; where it is
// missing, the answer the library gives when it fails.
#define MIRNOVET_TSK_FUNCTION(name) \
  static const auto real = mirnovet::Symbol<decltype(&::name)>(#name);

extern "C" {

TSK_IMG_INFO* tsk_img_open_external(void* ext_img_info, TSK_OFF_T size, unsigned int sector_size,
                                    ssize_t (*read)(TSK_IMG_INFO* img, TSK_OFF_T off, char* buf,
                                                    size_t len),
                                    void (*close)(TSK_IMG_INFO*),
                                    void (*imgstat)(TSK_IMG_INFO*, FILE*)) {
  MIRNOVET_TSK_FUNCTION(tsk_img_open_external)
  return real ? real(ext_img_info, size, sector_size, read, close, imgstat) : nullptr;
}

void tsk_img_close(TSK_IMG_INFO* image) {
  MIRNOVET_TSK_FUNCTION(tsk_img_close)
  if (real) real(image);
}

TSK_VS_INFO* tsk_vs_open(TSK_IMG_INFO* image, TSK_DADDR_T offset, TSK_VS_TYPE_ENUM type) {
  MIRNOVET_TSK_FUNCTION(tsk_vs_open)
  return real ? real(image, offset, type) : nullptr;
}

const TSK_VS_PART_INFO* tsk_vs_part_get(const TSK_VS_INFO* volumes, TSK_PNUM_T number) {
  MIRNOVET_TSK_FUNCTION(tsk_vs_part_get)
  return real ? real(volumes, number) : nullptr;
}

void tsk_vs_close(TSK_VS_INFO* volumes) {
  MIRNOVET_TSK_FUNCTION(tsk_vs_close)
  if (real) real(volumes);
}

TSK_FS_INFO* tsk_fs_open_img(TSK_IMG_INFO* image, TSK_OFF_T offset, TSK_FS_TYPE_ENUM type) {
  MIRNOVET_TSK_FUNCTION(tsk_fs_open_img)
  return real ? real(image, offset, type) : nullptr;
}

void tsk_fs_close(TSK_FS_INFO* fs) {
  MIRNOVET_TSK_FUNCTION(tsk_fs_close)
  if (real) real(fs);
}

TSK_FS_FILE* tsk_fs_file_open_meta(TSK_FS_INFO* fs, TSK_FS_FILE* file, TSK_INUM_T address) {
  MIRNOVET_TSK_FUNCTION(tsk_fs_file_open_meta)
  return real ? real(fs, file, address) : nullptr;
}

ssize_t tsk_fs_file_read(TSK_FS_FILE* file, TSK_OFF_T offset, char* buffer, size_t length,
                         TSK_FS_FILE_READ_FLAG_ENUM flags) {
  MIRNOVET_TSK_FUNCTION(tsk_fs_file_read)
  return real ? real(file, offset, buffer, length, flags) : -1;
}

uint8_t tsk_fs_file_walk(TSK_FS_FILE* file, TSK_FS_FILE_WALK_FLAG_ENUM flags,
                         TSK_FS_FILE_WALK_CB action, void* data) {
  MIRNOVET_TSK_FUNCTION(tsk_fs_file_walk)
  return real ? real(file, flags, action, data) : 1;
}

void tsk_fs_file_close(TSK_FS_FILE* file) {
  MIRNOVET_TSK_FUNCTION(tsk_fs_file_close)
  if (real) real(file);
}

}  // extern "C"
