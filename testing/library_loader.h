// Loads the built shared library at run time and finds ParseQVM by name,
// as a host does.
#ifndef PARSEQVM_TESTING_LIBRARY_LOADER_H
#define PARSEQVM_TESTING_LIBRARY_LOADER_H

#include <dlfcn.h>

#include <string>

#include "parse_qvm.h"

namespace parseqvm_tests {

class LoadedLibrary {
 public:
  explicit LoadedLibrary(const std::string& path)
      : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ != nullptr) {
      parse_ = reinterpret_cast<ParseQVMFunction>(dlsym(handle_, "ParseQVM"));
    }
  }
  ~LoadedLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  ParseQVMFunction parse() const { return parse_; }
  void* handle() const { return handle_; }

 private:
  void* handle_;
  ParseQVMFunction parse_ = nullptr;
};

// The library under test: the one this test program was built with.
inline const LoadedLibrary& library_under_test() {
  static const LoadedLibrary library(PARSEQVM_LIBRARY_PATH);
  return library;
}

}  // namespace parseqvm_tests

#endif
