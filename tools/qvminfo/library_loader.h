// Loads a build of _ParseQVM at run time, exactly as a host does: dlopen and
// dlsym on Linux, LoadLibraryW and GetProcAddress on Windows.
#ifndef QVMINFO_LIBRARY_LOADER_H
#define QVMINFO_LIBRARY_LOADER_H

#include <string>

#include "parse_qvm.h"

namespace qvminfo {

class Library {
 public:
  // Loads the library at `path` (UTF-8); check function() for success.
  explicit Library(const std::string& path);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // ParseQVM, or nullptr when the library or its export could not be found.
  ParseQVMFunction function() const { return function_; }
  // The loader's reason when function() is nullptr.
  const std::string& error() const { return error_; }

 private:
  void* handle_ = nullptr;
  ParseQVMFunction function_ = nullptr;
  std::string error_;
};

}  // namespace qvminfo

#endif
