// Loads a build of the library at run time and finds ParseQVM by name, as a
// host does: with dlopen on Linux, with LoadLibraryA on Windows (the tests'
// and benchmark's Windows hosts, built by mingw and run under wine). The
// library is freed when the object goes, or earlier by unload().
#ifndef PARSEQVM_TESTING_LIBRARY_LOADER_H
#define PARSEQVM_TESTING_LIBRARY_LOADER_H

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <string>

#include "parse_qvm.h"

namespace parseqvm_tests {

class LoadedLibrary {
 public:
  explicit LoadedLibrary(const std::string& path) {
#if defined(_WIN32)
    handle_ = LoadLibraryA(path.c_str());
    if (handle_ == nullptr) {
      error_ = "LoadLibraryA failed, error " + std::to_string(GetLastError());
      return;
    }
    // GetProcAddress hands back a generic function pointer; the export's
    // real type is ParseQVMFunction.
    parse_ = reinterpret_cast<ParseQVMFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(handle_, "ParseQVM")));
#else
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      error_ = std::string("dlopen: ") + dlerror();
      return;
    }
    parse_ = reinterpret_cast<ParseQVMFunction>(dlsym(handle_, "ParseQVM"));
#endif
    if (parse_ == nullptr) error_ = "no ParseQVM export";
  }
  ~LoadedLibrary() { unload(); }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  // The export, or null when the library or the export was not found.
  ParseQVMFunction parse() const { return parse_; }
  // Why parse() is null.
  const std::string& error() const { return error_; }

  // Frees the library; false when the system could not.
  bool unload() {
    if (handle_ == nullptr) return true;
#if defined(_WIN32)
    const bool freed = FreeLibrary(handle_) != 0;
#else
    const bool freed = dlclose(handle_) == 0;
#endif
    handle_ = nullptr;
    parse_ = nullptr;
    return freed;
  }

 private:
#if defined(_WIN32)
  HMODULE handle_ = nullptr;
#else
  void* handle_ = nullptr;
#endif
  ParseQVMFunction parse_ = nullptr;
  std::string error_;
};

#if defined(PARSEQVM_LIBRARY_PATH)
// The library under test: the one this test program was built with.
inline const LoadedLibrary& library_under_test() {
  static const LoadedLibrary library(PARSEQVM_LIBRARY_PATH);
  return library;
}
#endif

}  // namespace parseqvm_tests

#endif
