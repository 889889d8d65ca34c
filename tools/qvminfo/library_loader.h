// Loads _ParseQVM at run time, exactly as a host does: dlopen and dlsym on
// Linux, LoadLibraryA and GetProcAddress on Windows.
#ifndef QVMINFO_LIBRARY_LOADER_H
#define QVMINFO_LIBRARY_LOADER_H

#include <string>

#include "parse_qvm.h"

namespace qvminfo {

class Library {
 public:
  // Loads the library at `path`; check function() for success.
  explicit Library(const std::string& path);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // ParseQVM, or nullptr when the library or its export could not be found.
  ParseQVMFunction function() const { return function_; }

 private:
  void* handle_ = nullptr;
  ParseQVMFunction function_ = nullptr;
};

// The library built beside the running executable.
std::string default_library_path();

}  // namespace qvminfo

#endif
