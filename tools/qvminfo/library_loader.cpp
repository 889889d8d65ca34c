#include "library_loader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <vector>

namespace qvminfo {

#if defined(_WIN32)

Library::Library(const std::string& path) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) return;
  handle_ = module;
  // GetProcAddress returns a generic function pointer; the export's real
  // type is ParseQVMFunction.
  function_ = reinterpret_cast<ParseQVMFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "ParseQVM")));
}

Library::~Library() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

std::string default_library_path() {
  std::vector<char> name(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, name.data(),
                                            static_cast<DWORD>(name.size()));
    if (length == 0) return "_ParseQVM.dll";
    if (length < name.size()) {
      std::string exe(name.data(), length);
      return exe.substr(0, exe.find_last_of("\\/") + 1) + "_ParseQVM.dll";
    }
    name.resize(name.size() * 2);
  }
}

#else

Library::Library(const std::string& path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) return;
  function_ = reinterpret_cast<ParseQVMFunction>(dlsym(handle_, "ParseQVM"));
}

Library::~Library() {
  if (handle_ != nullptr) dlclose(handle_);
}

std::string default_library_path() {
  std::vector<char> name(4096);
  const ssize_t length = readlink("/proc/self/exe", name.data(), name.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= name.size()) {
    return "./_ParseQVM.so";
  }
  const std::string exe(name.data(), static_cast<std::size_t>(length));
  return exe.substr(0, exe.find_last_of('/') + 1) + "_ParseQVM.so";
}

#endif

}  // namespace qvminfo
